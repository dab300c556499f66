#include "host/gtk/application.hpp"

#include "bridge/dispatcher.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/app_version.hpp"
#include "commands/desktop_settings.hpp"
#include "commands/start_at_login.hpp"
#include "core/app_data_dir.hpp"
#include "host/gtk/app_identity.hpp"
#include "host/gtk/bridge_transport.hpp"
#include "host/gtk/clipboard.hpp"
#include "host/gtk/file_drag.hpp"
#include "host/gtk/glib_support.hpp"
#include "host/gtk/global_shortcut.hpp"
#include "host/gtk/gtk_app_handle.hpp"
#include "host/gtk/input_method.hpp"
#include "host/gtk/message_boxes.hpp"
#include "host/gtk/page_events.hpp"
#include "host/gtk/picture_drop.hpp"
#include "host/gtk/remembered_window.hpp"
#include "host/gtk/single_instance.hpp"
#include "host/gtk/theme_background.hpp"
#include "host/gtk/tray_icon.hpp"
#include "host/gtk/web_resources.hpp"
#include "host/gtk/window_icon.hpp"
#include "host/picture_drops.hpp"
#include "host/reload_limit.hpp"
#include "host/search_shortcut.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace meme::host {

namespace {

[[noreturn]] void fail_to_run(const std::string &reason) {
  std::fprintf(stderr, "error while running the application: %s\n", reason.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

struct main_window {
  GtkWidget *window = nullptr;
  WebKitWebView *view = nullptr;
  bool page_committed = false;
  reload_limit reloads;
  // How the window lives on the desktop (desktop_settings.json), and the tray it may hide in.
  bool close_to_tray = false;
  bool started_hidden = false;
  bool hidden_start_settled = false;
  std::unique_ptr<tray_icon> tray;
  std::unique_ptr<instance_owner> instance;
};

// A time the window manager accepts for raising the window on a start it did not see.
guint32 time_now(GtkWidget *window) {
  GdkWindow *shown = gtk_widget_get_window(window);
  if (shown != nullptr && GDK_IS_X11_WINDOW(shown))
    return gdk_x11_get_server_time(shown);
  return GDK_CURRENT_TIME;
}

// Shown, restored and in front, also from the tray.
void bring_forward(main_window &main, guint32 time) {
  gtk_widget_show(main.window);
  gtk_window_deiconify(GTK_WINDOW(main.window));
  gtk_window_present_with_time(GTK_WINDOW(main.window), time);
  gtk_widget_grab_focus(GTK_WIDGET(main.view));
}

bool hides_in_tray(const main_window &main) {
  return main.close_to_tray && main.tray && main.tray->available();
}

// A start at login shows no window while the tray holds the icon; without a tray the window
// opens minimised, so the program can still be reached from the taskbar.
void settle_hidden_start(main_window &main) {
  if (main.hidden_start_settled)
    return;
  main.hidden_start_settled = true;
  if (!main.started_hidden || (main.tray && main.tray->available()))
    return;
  gtk_window_iconify(GTK_WINDOW(main.window));
  gtk_widget_show(main.window);
}

void end_program(main_window &main) {
  // A start from now on becomes the program instead of asking this one, which is ending.
  if (main.instance)
    main.instance->release();
  gtk_main_quit();
}

bool starts_hidden(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] == hidden_start_flag)
      return true;
  return false;
}

// The page keeps failing: the user is told rather than shown a blank or flickering window.
[[noreturn]] void give_up_on_the_page(GtkWidget *window) {
  GtkWidget *box = gtk_message_dialog_new(
      GTK_WINDOW(window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
      "页面接连出错，已多次重新加载仍未恢复。\n\n糯糯表情包管理器将关闭，请稍后重新打开。");
  gtk_window_set_title(GTK_WINDOW(box), product_name);
  gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
  gtk_dialog_run(GTK_DIALOG(box));
  fail_to_run("the page's web process keeps ending");
}

// Only the stored pages may be shown: any other page would reach the command bridge too.
gboolean keep_to_stored_pages(WebKitWebView *, WebKitPolicyDecision *decision,
                              WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (g_str_has_prefix(uri, start_page) || g_str_has_prefix(uri, "about:"))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_web_process_terminated(WebKitWebView *view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto &main = *static_cast<main_window *>(data);
  if (!main.page_committed)
    fail_to_run("the web view could not be created (its web process ended)");
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
    return;
  if (!main.reloads.allow(reload_limit::clock::now()))
    give_up_on_the_page(main.window);
  webkit_web_view_load_uri(view, start_page);
}

WebKitApplicationInfo *new_application_info() {
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, program_name);
  webkit_application_info_set_version(info, app_version_major, app_version_minor,
                                      app_version_patch);
  return info;
}

// WebKitWebDriver starts this program itself and then drives the main view.
void on_automation_started(WebKitWebContext *, WebKitAutomationSession *session, gpointer data) {
  WebKitApplicationInfo *info = new_application_info();
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession *, gpointer data) -> WebKitWebView * {
                     return static_cast<main_window *>(data)->view;
                   }),
                   data);
}

g_ptr<WebKitSettings> new_view_settings() {
  g_ptr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), automation_build);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), automation_build);
  // Measured under Xvfb: about 90 MB less memory than the default, first paint no slower.
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

void create_view(main_window &main, WebKitWebContext *context, WebKitUserContentManager *content) {
  auto settings = new_view_settings();
  main.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
      settings.get(), "is-controlled-by-automation", automation_build ? TRUE : FALSE, nullptr));
  if (main.view == nullptr)
    fail_to_run("the web view could not be created");
  g_signal_connect(main.view, "decide-policy", G_CALLBACK(keep_to_stored_pages), nullptr);
  g_signal_connect(main.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &main);
  g_signal_connect(main.view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_COMMITTED)
                       static_cast<main_window *>(data)->page_committed = true;
                   }),
                   &main);
  // window.close() in the page, and WebDriver ending its session.
  g_signal_connect_swapped(main.view, "close", G_CALLBACK(gtk_widget_destroy), main.window);
}

void dress_window(main_window &main) {
  GtkWindow *window = GTK_WINDOW(main.window);
  gtk_window_set_title(window, product_name);
  gtk_window_set_default_size(window, window_width, window_height);
  // The window cannot become smaller than the page it holds.
  gtk_widget_set_size_request(GTK_WIDGET(main.view), minimum_page_width, minimum_page_height);
  if (g_ptr<GdkPixbuf> icon{new_window_icon()})
    gtk_window_set_icon(window, icon.get());
  paint_theme_background(main.window, main.view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main.view));
  // The page never sees a drop: the window takes pictures dropped on it (accept_picture_drops).
  gtk_drag_dest_unset(GTK_WIDGET(main.view));
  g_signal_connect_swapped(window, "destroy",
                           G_CALLBACK(+[](main_window *main) { end_program(*main); }), &main);
  // With the setting on and a tray to hold the icon, closing only hides the window.
  g_signal_connect(window, "delete-event",
                   G_CALLBACK(+[](GtkWidget *window, GdkEvent *, gpointer data) -> gboolean {
                     if (!hides_in_tray(*static_cast<main_window *>(data)))
                       return FALSE;
                     gtk_widget_hide(window);
                     return TRUE;
                   }),
                   &main);
}

void set_up_tray(main_window &main, gtk_app_handle &app, bool watch_the_bus) {
  main.tray = std::make_unique<tray_icon>(
      tray_icon::handlers{
          [&main] { bring_forward(main, time_now(main.window)); },
          [&main] { gtk_widget_destroy(main.window); },
          [&main, &app](bool available) {
            app.set_tray_available(available);
            // the icon went away with the window hidden: nothing would bring it back
            if (!available && !gtk_widget_get_visible(main.window) && main.hidden_start_settled)
              bring_forward(main, time_now(main.window));
            settle_hidden_start(main);
          },
      },
      watch_the_bus);
  main.tray->set_shown(main.close_to_tray || main.started_hidden);
  app.on_desktop_settings([&main](const desktop_settings &settings) {
    main.close_to_tray = settings.close_to_tray;
    main.tray->set_shown(main.close_to_tray || !gtk_widget_get_visible(main.window));
  });
  if (!watch_the_bus)
    settle_hidden_start(main);
}

// The program runs once: a second start brings this window forward and ends with status 0.
std::unique_ptr<instance_owner> claim_the_instance(main_window &main) {
  const instance_place place{app_identifier, session_bus_known(), g_get_user_runtime_dir()};
  auto claimed = claim_single_instance(place, [&main] {
    if (main.window != nullptr && main.view != nullptr)
      bring_forward(main, time_now(main.window));
  });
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

// From any program: the window comes to the front, restored, and the page opens its search.
void take_search_shortcut(main_window &main, page_events &events) {
  auto taken = take_global_shortcut([&main, &events](guint32 time) {
    bring_forward(main, time);
    events.send(search_shortcut_event, "null");
  });
  if (!taken) {
    std::fprintf(stderr, "global shortcut %s unavailable: %s; going on without it\n",
                 search_shortcut_name, taken.error().message.c_str());
    std::fflush(stderr);
  }
}

} // namespace

void run_application(int argc, char **argv) {
  // The view draws without the GPU: GTK's own GL and WebKit's DMA-BUF renderer would only add
  // start-up time. A user's own setting of either still wins.
  g_setenv("GDK_GL", "disable", FALSE);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  main_window main;
  main.started_hidden = starts_hidden(argc, argv);
  main.instance = claim_the_instance(main);
  if (!gtk_init_check(&argc, &argv))
    fail_to_run("GTK could not open a display");
  g_set_application_name(product_name);

  ui_queue ui;
  page_events events(ui);
  gtk_app_handle app(events, ui);
  worker_pool pool(worker_threads);
  dispatcher commands(app, pool);

  g_ptr<WebKitWebContext> context(webkit_web_context_new());
  if (!context)
    fail_to_run("the web view's context could not be created");
  install_web_resources(context.get());
  if constexpr (automation_build) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
  }

  main.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  app.set_owner(GTK_WINDOW(main.window));
  keep_input_method_off_xim(main.window);
  if constexpr (automation_build) {
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), &main);
  }

  g_ptr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  install_message_boxes(content.get(), GTK_WINDOW(main.window));
  install_bridge_transport(content.get(), commands, ui);
  create_view(main, context.get(), content.get());
  events.attach(main.view);
  attach_file_drag(GTK_WIDGET(main.view), main.window, events);
  // Loading first starts the web process while the window is dressed and mapped.
  webkit_web_view_load_uri(main.view, start_page);
  dress_window(main);
  remember_window_geometry(GTK_WINDOW(main.window), app);
  accept_picture_drops(main.window, [&app, &events](picture_sources dropped) {
    app.keep_dropped_pictures(std::move(dropped));
    events.send(pictures_dropped_event, "null");
  });
  if (auto saved = read_desktop_settings(app))
    main.close_to_tray = saved.value().close_to_tray;
  gtk_widget_show_all(GTK_WIDGET(main.view));
  if (!main.started_hidden) {
    gtk_widget_show(main.window);
    gtk_window_present(GTK_WINDOW(main.window));
  } else {
    gtk_widget_realize(main.window);
  }
  gtk_widget_grab_focus(GTK_WIDGET(main.view));
  set_up_tray(main, app, session_bus_known());
  take_search_shortcut(main, events);
  gtk_main();
  hand_clipboard_to_manager();

  // Commands still running (a scan, an open folder chooser waiting on this thread) would keep
  // the workers from joining; closing the window ends the process as it is.
  std::fflush(nullptr);
  std::_Exit(0);
}

} // namespace meme::host
