#include "host/win32/application.hpp"

#include "bridge/dispatcher.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/desktop_settings.hpp"
#include "commands/start_at_login.hpp"
#include "core/win32/known_folders.hpp"
#include "core/win32/utf16.hpp"
#include "host/picture_drops.hpp"
#include "host/search_shortcut.hpp"
#include "host/win32/app_identity.hpp"
#include "host/win32/bridge_transport.hpp"
#include "host/win32/com_support.hpp"
#include "host/win32/global_shortcut.hpp"
#include "host/win32/main_window.hpp"
#include "host/win32/message_boxes.hpp"
#include "host/win32/page_events.hpp"
#include "host/win32/picture_drop.hpp"
#include "host/win32/process_failure.hpp"
#include "host/win32/remembered_window.hpp"
#include "host/win32/single_instance.hpp"
#include "host/win32/ui_queue.hpp"
#include "host/win32/view_creation.hpp"
#include "host/win32/view_setup.hpp"
#include "host/win32/web_resources.hpp"
#include "host/win32/webview2_loader.hpp"
#include "host/win32/win32_app_handle.hpp"
#include "web/stored_pages.hpp"

#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace meme::host {

using namespace webview2;

namespace {

constexpr const wchar_t *no_runtime_text =
    L"此程序需要 Microsoft Edge WebView2 运行时，但这台电脑上没有安装。\n\n"
    L"请安装 WebView2 运行时，然后重新打开糯糯表情包管理器。";

[[noreturn]] void exit_failed(const std::wstring &shown, const std::string &reason) {
  std::fprintf(stderr, "error while running the application: %s\n", reason.c_str());
  std::fflush(stderr);
  MessageBoxW(nullptr, shown.c_str(), product_name, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  std::_Exit(101);
}

[[noreturn]] void fail_to_run(const std::string &reason) {
  exit_failed(L"糯糯表情包管理器无法启动。\n\n" + win32::widen(reason), reason);
}

// Everything the running application keeps; lives until the process ends.
struct application {
  application(ui_queue &queue, view_creation &making) : ui(queue), creation(making) {}

  ui_queue &ui;
  view_creation &creation;
  reload_limit reloads;
  // Views whose browser process ended: answers of commands still running name them.
  std::vector<com_ptr<IUnknown>> retired;
  page_events events{ui};
  win32_app_handle app{events, ui};
  worker_pool pool{worker_threads};
  dispatcher commands{app, pool};
  main_window window;
  com_ptr<ICoreWebView2Environment> environment;
  com_ptr<ICoreWebView2Controller> controller;
  com_ptr<ICoreWebView2> view;

  void on_view(ICoreWebView2Environment *made_environment, ICoreWebView2Controller *created) {
    environment = com_ptr<ICoreWebView2Environment>::share(made_environment);
    controller = com_ptr<ICoreWebView2Controller>::share(created);
    if (FAILED(controller->get_CoreWebView2(view.put())) || !view)
      fail_to_run("the web view could not be created");
    HWND owner = window.handle();
    configure_view(controller.get(), view.get(), [owner] { DestroyWindow(owner); });
    install_message_boxes(view.get(), ui, native_message_box(owner));
    install_bridge_transport(view.get(), commands, ui);
    install_web_resources(view.get(), environment.get(), ui, stored_page_table());
    events.attach(view.get());
    window.attach(controller.get());
    controller->put_IsVisible(TRUE);
    accept_picture_drops(view.get(), [this](picture_sources dropped) {
      app.keep_dropped_pictures(std::move(dropped));
      events.send(pictures_dropped_event, "null");
    });
    // A view let go of after its browser process ended has nothing more to say.
    watch_process_failures(view.get(), reloads, [this, shown = view.get()](process_recovery what) {
      if (shown == view.get())
        recover(what);
    });
    view->Navigate(start_page);
    controller->MoveFocus(move_focus_programmatic);
  }

  void recover(process_recovery what) {
    switch (what) {
    case process_recovery::none:
      return;
    case process_recovery::reload:
      log("the page's renderer process ended; loading the page again");
      view->Navigate(start_page);
      return;
    case process_recovery::recreate:
      log("the web view's browser process ended; making the view again");
      // Not inside the runtime's own callback: the dead view is let go of first.
      ui.run_on_main([this] { replace_view(); });
      return;
    case process_recovery::give_up:
      exit_failed(
          L"页面接连出错，已多次重新加载仍未恢复。\n\n糯糯表情包管理器将关闭，请稍后重新打开。",
          "the web view's processes keep ending");
    }
  }

  void replace_view() {
    events.attach(nullptr);
    window.attach(nullptr);
    if (controller)
      controller->Close();
    for (IUnknown *dead :
         {static_cast<IUnknown *>(view.get()), static_cast<IUnknown *>(controller.get()),
          static_cast<IUnknown *>(environment.get())})
      retired.push_back(com_ptr<IUnknown>::share(dead));
    view = {};
    controller = {};
    environment = {};
    creation.start_again(); // on_view follows once the new view is made
  }

  static void log(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::fflush(stderr);
  }
};

// Started with --hidden (the start at login): in the tray, no window shown.
bool starts_hidden() {
  int count = 0;
  LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr)
    return false;
  const auto flag = win32::widen(hidden_start_flag);
  bool hidden = false;
  for (int i = 1; i < count; ++i)
    hidden = hidden || flag == arguments[i];
  LocalFree(arguments);
  return hidden;
}

// The program runs once: a second start brings the running window forward and ends with 0.
std::unique_ptr<instance_owner> claim_the_instance() {
  auto claimed = claim_single_instance(main_window_class);
  if (!claimed) {
    std::fprintf(stderr, "could not make sure the program runs once: %s; going on\n",
                 claimed.error().message.c_str());
    std::fflush(stderr);
    return {};
  }
  if (!claimed.value()) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return std::move(claimed.value());
}

} // namespace

void run_application() {
  // Before anything else is made: a second start takes nothing (no shortcut, no watch).
  auto *instance = claim_the_instance().release(); // held until the process ends

  // The web view and the clipboard want this thread in a single-threaded apartment.
  if (FAILED(OleInitialize(nullptr)))
    fail_to_run("COM could not be initialised");

  // The browser profile's caches stay on this machine, out of the roaming profile.
  auto data_dir = win32::local_app_data_dir();
  if (!data_dir)
    fail_to_run("the local app data folder is unknown: " + data_dir.error().message);

  ui_queue *ui = nullptr;
  try {
    ui = new ui_queue(); // never freed: the process ends without unwinding
  } catch (const std::exception &e) {
    fail_to_run(e.what());
  }
  // The browser profile lives beside the application's own files.
  const auto profile = data_dir.value() / L"EBWebView";
  auto *creation = new view_creation({
      [profile](view_creation::environment_handler *handler) {
        return start_environment(profile, handler);
      },
      [ui](std::function<void()> task) { ui->run_on_main(std::move(task)); },
      [](const std::string &reason) { fail_to_run(reason); },
      [](const std::string &reason) {
        std::fprintf(stderr, "%s; trying again\n", reason.c_str());
        std::fflush(stderr);
      },
  });
  // The runtime is looked for before any window exists: without one the box is all there is.
  if (!creation->start())
    exit_failed(no_runtime_text, "no WebView2 runtime is installed");

  application *running = nullptr;
  try {
    running = new application(*ui, *creation);
  } catch (const std::exception &e) {
    fail_to_run(e.what());
  }
  creation->attach(running->window.handle(), [running](ICoreWebView2Environment *environment,
                                                       ICoreWebView2Controller *controller) {
    running->on_view(environment, controller);
  });

  running->app.set_window(running->window.handle());
  // From any program: the window comes to the front, restored, and the page opens its search.
  running->window.on_global_shortcut(
      [running] { running->events.send(search_shortcut_event, "null"); });
  if (auto taken = take_global_shortcut(running->window.handle()); !taken) {
    std::fprintf(stderr, "global shortcut %s unavailable: %s; going on without it\n",
                 search_shortcut_name, taken.error().message.c_str());
    std::fflush(stderr);
  }
  running->window.on_destroy(
      [running] { save_window_geometry_of(running->window.handle(), running->app); });
  const int shown = restore_window_geometry(running->window.handle(), running->app);
  if (auto saved = read_desktop_settings(running->app))
    running->window.set_close_to_tray(saved.value().close_to_tray);
  running->app.on_desktop_settings([running](const desktop_settings &settings) {
    running->window.set_close_to_tray(settings.close_to_tray);
  });
  if (starts_hidden())
    running->window.show_in_tray_only();
  else
    running->window.show(shown);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A start from now on becomes the program instead of waiting for this one, which is ending.
  if (instance)
    instance->release();
  if (running->controller)
    running->controller->Close();
  // the watch's thread ends between two reads, not in the middle of sending an event
  (void)running->app.watch_folder(std::nullopt);
  // Commands still running (a scan, an open folder dialog) would keep the workers from joining;
  // closing the window ends the process as it is.
  std::fflush(nullptr);
  std::_Exit(0);
}

} // namespace meme::host
