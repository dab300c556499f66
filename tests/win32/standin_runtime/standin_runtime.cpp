// A stand-in for the WebView2 runtime's client DLL (EmbeddedBrowserWebView.dll), so that the real
// program starts end to end under Wine: it exports the runtime's entry point and implements the
// environment, controller and web view through the host's own declarations. A script, the file
// MEME_STANDIN_SCRIPT names, says what it does, one step a line; what it sees is written, one
// line each, to the file MEME_STANDIN_LOG names.
//
// Taken before the start, each for the next creation of its kind:
//   fail_environment HRESULT    the environment's handler gets this error
//   fail_controller HRESULT     the controller's handler gets this error
// Run in order once the host has navigated to its start page, each waiting for its answer:
//   request URI FILE            WebResourceRequested for URI; the response's body goes to FILE
//   send ID FILE JSON           the page posts "ID\nJSON"; the text of the reply to ID goes to FILE
//   drop PATH|PATH...           the page posts "dropped_files" with File objects of these paths;
//                               answered once the host sends the page pictures_dropped
//   fail_process KIND           ProcessFailed of this kind; answered once the page is shown again
//   close                       WM_CLOSE to the main window
// A response's stream that is agile is read on a thread of its own, as the runtime reads it;
// one that is not, on the window's thread.
// A step unanswered for a minute ends the process with status 3.

#include "host/win32/com_support.hpp"
#include "host/win32/webview2.hpp"

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace meme::host::webview2;
using meme::host::com_ptr;

std::wstring widen(const std::string &utf8) {
  std::wstring out(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? n : 0);
  return out;
}

std::string narrow(const std::wstring &utf16) {
  std::string out(utf16.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                    out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? n : 0);
  return out;
}

LPWSTR co_text(const std::wstring &text) {
  auto *copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy != nullptr)
    std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

std::string hex(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::string env(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Everything observed, one flushed line each: the program may end at any moment.
void log(const std::string &line) {
  static FILE *file = _wfopen(widen(env("MEME_STANDIN_LOG")).c_str(), L"ab");
  if (file == nullptr)
    return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fflush(file);
}

[[noreturn]] void give_up(const std::string &why) {
  log("stand-in gives up: " + why);
  ExitProcess(3);
}

template <typename Interface> using object = meme::host::com_object<Interface>;

// Tasks run later on the UI thread, as the runtime calls the host back from its message loop.
class message_loop {
public:
  message_loop() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"meme-standin-runtime";
    RegisterClassExW(&type);
    m_window = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               type.hInstance, nullptr);
    SetTimer(m_window, 1, 15, nullptr);
  }
  void post(std::function<void()> task) {
    m_tasks.push_back(std::move(task));
    PostMessageW(m_window, WM_APP, 0, 0);
  }
  std::function<void()> on_tick;

private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  HWND m_window = nullptr;
  std::deque<std::function<void()>> m_tasks;
};

message_loop &loop() {
  static message_loop the_loop;
  return the_loop;
}

LRESULT CALLBACK message_loop::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_APP) {
    auto &self = loop();
    while (!self.m_tasks.empty()) {
      auto task = std::move(self.m_tasks.front());
      self.m_tasks.pop_front();
      task();
    }
    return 0;
  }
  if (message == WM_TIMER) {
    if (loop().on_tick)
      loop().on_tick();
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

class settings final : public object<ICoreWebView2Settings5> {
public:
  settings()
      : com_object({ICoreWebView2Settings::iid, ICoreWebView2Settings2::iid,
                    ICoreWebView2Settings3::iid, ICoreWebView2Settings4::iid}) {}
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override {
    return set("IsScriptEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override {
    return set("IsWebMessageEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
    return set("AreDefaultScriptDialogsEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override {
    return set("IsStatusBarEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override {
    return set("AreDevToolsEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
    return set("AreDefaultContextMenusEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override {
    return set("AreHostObjectsAllowed", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override {
    return set("IsZoomControlEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL v) override {
    return set("IsPinchZoomEnabled", v);
  }

private:
  static HRESULT set(const char *name, BOOL v) {
    log(std::string("setting ") + name + " " + std::to_string(v));
    return S_OK;
  }
};

class deferral final : public object<ICoreWebView2Deferral> {
public:
  HRESULT STDMETHODCALLTYPE Complete() override {
    completed = true;
    return S_OK;
  }
  bool completed = false;
};

class response final : public object<ICoreWebView2WebResourceResponse> {
public:
  com_ptr<IStream> content;
  int status = 0;
  std::wstring headers;
};

class request final : public object<ICoreWebView2WebResourceRequest> {
public:
  explicit request(std::wstring uri) : m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *out) override {
    *out = co_text(m_uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR *out) override {
    *out = co_text(L"GET");
    return S_OK;
  }

private:
  std::wstring m_uri;
};

class resource_args final : public object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
  explicit resource_args(std::wstring uri) : m_request(new request(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest **out) override {
    m_request->AddRef();
    *out = m_request.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *r) override {
    answer = com_ptr<response>::share(static_cast<response *>(r));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **out) override {
    held = com_ptr<deferral>(new deferral());
    held->AddRef();
    *out = held.get();
    return S_OK;
  }
  [[nodiscard]] bool answered() const { return answer && (!held || held->completed); }

  com_ptr<response> answer;
  com_ptr<deferral> held;

private:
  com_ptr<request> m_request;
};

class message_args final : public object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
  explicit message_args(std::wstring text) : m_text(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *out) override {
    *out = co_text(L"http://app.localhost/");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *out) override {
    *out = co_text(m_text);
    return S_OK;
  }

private:
  std::wstring m_text;
};

class dropped_file final : public object<ICoreWebView2File> {
public:
  explicit dropped_file(std::wstring path) : m_path(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR *out) override {
    *out = co_text(m_path);
    return S_OK;
  }

private:
  std::wstring m_path;
};

class object_collection final : public object<ICoreWebView2ObjectCollectionView> {
public:
  explicit object_collection(std::vector<com_ptr<dropped_file>> files)
      : m_files(std::move(files)) {}
  HRESULT STDMETHODCALLTYPE get_Count(UINT32 *out) override {
    *out = static_cast<UINT32>(m_files.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown **out) override {
    if (index >= m_files.size())
      return E_INVALIDARG;
    *out = m_files[index].get();
    (*out)->AddRef();
    return S_OK;
  }

private:
  std::vector<com_ptr<dropped_file>> m_files;
};

// postMessageWithAdditionalObjects("dropped_files", files) of the page.
class drop_message_args final : public object<ICoreWebView2WebMessageReceivedEventArgs2> {
public:
  explicit drop_message_args(std::vector<com_ptr<dropped_file>> files)
      : com_object({ICoreWebView2WebMessageReceivedEventArgs::iid}),
        m_files(new object_collection(std::move(files))) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *out) override {
    *out = co_text(L"http://app.localhost/gallery");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *out) override {
    *out = co_text(L"dropped_files");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_AdditionalObjects(ICoreWebView2ObjectCollectionView **out) override {
    *out = m_files.get();
    (*out)->AddRef();
    return S_OK;
  }

private:
  com_ptr<object_collection> m_files;
};

class process_failed_args final : public object<ICoreWebView2ProcessFailedEventArgs> {
public:
  explicit process_failed_args(process_failed_kind kind) : m_kind(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(process_failed_kind *out) override {
    *out = m_kind;
    return S_OK;
  }

private:
  process_failed_kind m_kind;
};

class navigation_args final : public object<ICoreWebView2NavigationStartingEventArgs> {
public:
  explicit navigation_args(std::wstring uri) : m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *out) override {
    *out = co_text(m_uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
    cancelled = v;
    return S_OK;
  }
  BOOL cancelled = FALSE;

private:
  std::wstring m_uri;
};

class web_view final : public object<ICoreWebView2> {
public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **out) override {
    *out = new settings();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler *h,
                                                   EventRegistrationToken *) override {
    return keep(navigation_starting, h);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler *, EventRegistrationToken *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler *,
                                                    EventRegistrationToken *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler *h,
                                              EventRegistrationToken *) override {
    return keep(process_failed, h);
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler *handler) override {
    if (script != nullptr && std::wcsstr(script, L"\"pictures_dropped\"") != nullptr) {
      ++dropped_events;
      log("event pictures_dropped");
    }
    auto done = com_ptr<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
    loop().post([done] {
      if (done)
        done->Invoke(S_OK, L"null");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override {
    posted.push_back(narrow(message));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler *h,
                                                   EventRegistrationToken *) override {
    web_message_received.push_back(com_ptr<ICoreWebView2WebMessageReceivedEventHandler>::share(h));
    return S_OK;
  }
  // As the runtime does: every handler hears every message.
  void post_from_page(ICoreWebView2WebMessageReceivedEventArgs *args) {
    for (const auto &handler : web_message_received)
      handler->Invoke(this, args);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler *,
                                                   EventRegistrationToken *) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler *h, EventRegistrationToken *) override {
    return keep(web_resource_requested, h);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          web_resource_context context) override {
    log("filter " + narrow(uri) + " " + std::to_string(context));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
      ICoreWebView2WindowCloseRequestedEventHandler *, EventRegistrationToken *) override {
    return S_OK;
  }

  com_ptr<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  std::vector<com_ptr<ICoreWebView2WebMessageReceivedEventHandler>> web_message_received;
  com_ptr<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested;
  com_ptr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  std::vector<std::string> posted;
  int dropped_events = 0;

private:
  template <typename H> static HRESULT keep(com_ptr<H> &slot, H *handler) {
    slot = com_ptr<H>::share(handler);
    return S_OK;
  }
};

class controller final : public object<ICoreWebView2Controller4> {
public:
  explicit controller(HWND parent)
      : com_object({ICoreWebView2Controller::iid, ICoreWebView2Controller2::iid,
                    ICoreWebView2Controller3::iid}),
        parent(parent) {}
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    if (v != m_visible)
      log("visible " + std::to_string(v));
    m_visible = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveFocus(move_focus_reason) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    log("controller closed");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **out) override {
    view->AddRef();
    *out = view.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(color c) override {
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", c.A, c.R, c.G, c.B);
    log(std::string("background ") + text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL v) override {
    log("external drop " + std::to_string(v));
    return S_OK;
  }

  HWND parent;
  com_ptr<web_view> view{new web_view()};

private:
  BOOL m_visible = -1;
};

// The script and where it stands.
struct driver {
  std::deque<HRESULT> environment_failures, controller_failures;
  std::vector<std::vector<std::string>> steps; // each split in at most 4 fields
  std::size_t next = 0;
  std::function<bool()> waiting;
  std::function<void()> finish;
  ULONGLONG waiting_since = 0;
  com_ptr<controller> shown;
  bool navigated = false;

  void load() {
    std::ifstream file(std::filesystem::path(widen(env("MEME_STANDIN_SCRIPT"))));
    if (!file)
      give_up("no script in MEME_STANDIN_SCRIPT");
    std::string line;
    while (std::getline(file, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (line.empty() || line[0] == '#')
        continue;
      std::vector<std::string> fields;
      std::size_t at = 0;
      while (fields.size() < 3) {
        const auto space = line.find(' ', at);
        if (space == std::string::npos)
          break;
        fields.push_back(line.substr(at, space - at));
        at = space + 1;
      }
      fields.push_back(line.substr(at)); // the last field keeps its spaces (a JSON text)
      if (fields[0] == "fail_environment")
        environment_failures.push_back(static_cast<HRESULT>(std::stoul(fields[1], nullptr, 0)));
      else if (fields[0] == "fail_controller")
        controller_failures.push_back(static_cast<HRESULT>(std::stoul(fields[1], nullptr, 0)));
      else
        steps.push_back(std::move(fields));
    }
    loop().on_tick = [this] { advance(); };
  }

  void advance() {
    while (navigated) {
      if (waiting) {
        if (!waiting()) {
          if (GetTickCount64() - waiting_since > 60000)
            give_up("no answer to step " + std::to_string(next));
          return;
        }
        waiting = nullptr;
        finish();
      }
      if (next == steps.size())
        return;
      run(steps[next++]);
    }
  }

  void wait(std::function<bool()> until, std::function<void()> then) {
    waiting = std::move(until);
    finish = std::move(then);
    waiting_since = GetTickCount64();
  }

  void run(const std::vector<std::string> &step) {
    web_view &view = *shown->view.get();
    const std::string &verb = step[0];
    if (verb == "request" && step.size() == 3) {
      if (!view.web_resource_requested)
        give_up("no WebResourceRequested handler");
      com_ptr<resource_args> args(new resource_args(widen(step[1])));
      view.web_resource_requested->Invoke(&view, args.get());
      wait([args] { return args->answered(); },
           [args, uri = step[1], out = step[2]] { write_response(uri, *args->answer.get(), out); });
    } else if (verb == "send" && step.size() == 4) {
      if (view.web_message_received.empty())
        give_up("no WebMessageReceived handler");
      const std::string id = step[1];
      com_ptr<message_args> args(new message_args(widen(id + "\n" + step[3])));
      view.post_from_page(args.get());
      log("sent " + id + " " + step[3]);
      auto reply = std::make_shared<std::string>();
      wait(
          [&view, id, reply] {
            for (const auto &text : view.posted) {
              if (text.compare(0, id.size() + 1, id + "\n") == 0) {
                *reply = text.substr(id.size() + 1);
                return true;
              }
            }
            return false;
          },
          [id, reply, out = step[2]] {
            const auto status_end = reply->find('\n');
            log("reply " + id + " " + reply->substr(0, status_end));
            std::ofstream(std::filesystem::path(widen(out)), std::ios::binary)
                << (status_end == std::string::npos ? "" : reply->substr(status_end + 1));
          });
    } else if (verb == "drop" && step.size() == 2) {
      std::vector<com_ptr<dropped_file>> files;
      for (std::size_t at = 0; at <= step[1].size();) {
        const auto end = std::min(step[1].find('|', at), step[1].size());
        files.emplace_back(new dropped_file(widen(step[1].substr(at, end - at))));
        at = end + 1;
      }
      log("dropped " + std::to_string(files.size()) + " files");
      com_ptr<drop_message_args> args(new drop_message_args(std::move(files)));
      const int before = view.dropped_events;
      view.post_from_page(args.get());
      wait([&view, before] { return view.dropped_events > before; }, [] {});
    } else if (verb == "fail_process" && step.size() == 2) {
      if (!view.process_failed)
        give_up("no ProcessFailed handler");
      log("process fails: kind " + step[1]);
      // The next steps wait for the page to be shown again, in this view or a new one.
      navigated = false;
      com_ptr<process_failed_args> args(
          new process_failed_args(static_cast<process_failed_kind>(std::stoi(step[1]))));
      view.process_failed->Invoke(&view, args.get());
    } else if (verb == "wait_for" && step.size() == 2) {
      // the test does something outside the program first (starts it a second time)
      log("waiting for " + step[1]);
      wait([file = std::filesystem::path(widen(step[1]))] { return std::filesystem::exists(file); },
           [] {});
    } else if (verb == "close") {
      log("close");
      PostMessageW(GetAncestor(shown->parent, GA_ROOT), WM_CLOSE, 0, 0);
    } else {
      give_up("unknown step: " + verb);
    }
  }

  static void write_response(const std::string &uri, response &answer, const std::string &out) {
    std::string body;
    const auto read_all = [&] {
      std::vector<char> chunk(65536);
      for (;;) {
        ULONG read = 0;
        const HRESULT result =
            answer.content->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &read);
        body.append(chunk.data(), read);
        if (FAILED(result) || result == S_FALSE || read == 0)
          break;
      }
    };
    if (answer.content) {
      com_ptr<IUnknown> agile;
      const bool is_agile = SUCCEEDED(
          answer.content->QueryInterface(IID_IAgileObject, reinterpret_cast<void **>(agile.put())));
      log("stream " + uri + (is_agile ? " agile" : " not agile"));
      if (is_agile)
        std::thread(read_all).join();
      else
        read_all();
    }
    std::ofstream(std::filesystem::path(widen(out)), std::ios::binary) << body;
    std::string type = "(none)";
    std::istringstream headers(narrow(answer.headers));
    for (std::string line; std::getline(headers, line);) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (_strnicmp(line.c_str(), "Content-Type:", 13) == 0)
        type = line.substr(line.find_first_not_of(' ', 13));
    }
    log("response " + uri + " " + std::to_string(answer.status) + " " + type);
  }
};

driver &script() {
  static driver the_driver;
  return the_driver;
}

HRESULT STDMETHODCALLTYPE web_view::Navigate(LPCWSTR uri) {
  const std::wstring target = uri;
  log("navigate " + narrow(target));
  // As the runtime does: the navigation is offered to the host's guard first.
  loop().post([this, target] {
    BOOL cancelled = FALSE;
    if (navigation_starting) {
      com_ptr<navigation_args> args(new navigation_args(target));
      navigation_starting->Invoke(this, args.get());
      cancelled = args->cancelled;
    }
    log("navigation starting " + narrow(target) + (cancelled ? " cancelled" : " allowed"));
    script().navigated = !cancelled;
  });
  return S_OK;
}

class environment final : public object<ICoreWebView2Environment> {
public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) override {
    std::wstring title(256, L'\0');
    title.resize(GetWindowTextW(GetAncestor(parent, GA_ROOT), title.data(), 256));
    log("controller requested in \"" + narrow(title) + "\"");
    auto done = com_ptr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    auto &failures = script().controller_failures;
    if (!failures.empty()) {
      const HRESULT error = failures.front();
      failures.pop_front();
      log("controller fails with " + hex(error));
      loop().post([done, error] { done->Invoke(error, nullptr); });
      return S_OK;
    }
    com_ptr<controller> made(new controller(parent));
    loop().post([done, made] {
      log("controller made");
      script().shown = made;
      done->Invoke(S_OK, made.get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream *content, int status, LPCWSTR, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse **out) override {
    auto *made = new response();
    made->content = com_ptr<IStream>::share(content);
    made->status = status;
    made->headers = headers != nullptr ? headers : L"";
    *out = made;
    return S_OK;
  }
};

} // namespace

// The runtime's entry point, as the host's loader calls it.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool, int runtime_kind, PCWSTR user_data_folder, IUnknown *options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  static bool loaded = (script().load(), true);
  (void)loaded;
  log("environment requested: runtime " + std::to_string(runtime_kind) + ", profile " +
      narrow(user_data_folder != nullptr ? user_data_folder : L"(none)"));
  if (options != nullptr) {
    com_ptr<ICoreWebView2EnvironmentOptions6> extensions;
    BOOL enabled = TRUE;
    if (SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions6::iid,
                                          reinterpret_cast<void **>(extensions.put()))) &&
        SUCCEEDED(extensions->get_AreBrowserExtensionsEnabled(&enabled)))
      log("browser extensions " + std::to_string(enabled));
  }
  auto done = com_ptr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  auto &failures = script().environment_failures;
  if (!failures.empty()) {
    const HRESULT error = failures.front();
    failures.pop_front();
    log("environment fails with " + hex(error));
    loop().post([done, error] { done->Invoke(error, nullptr); });
    return S_OK;
  }
  com_ptr<ICoreWebView2Environment> made(new environment());
  loop().post([done, made] {
    log("environment made");
    done->Invoke(S_OK, made.get());
  });
  return S_OK;
}
