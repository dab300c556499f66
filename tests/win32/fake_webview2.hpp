#pragma once

// Fakes of the WebView2 objects the host talks to: each records what the host asked of it, and
// the test delivers events through the handlers the host registered.

#include "host/win32/com_support.hpp"
#include "host/win32/webview2.hpp"

#include <shlwapi.h>

#include <atomic>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace meme::testing_support {

using namespace meme::host::webview2;
using meme::host::co_string;
using meme::host::com_object;
using meme::host::com_ptr;

// A fake of `Interface` (and of the interfaces it extends, listed in `also`).
template <typename Interface> class fake : public com_object<Interface> {
protected:
  using com_object<Interface>::com_object;
};

template <typename T, typename... Args> com_ptr<T> make_fake(Args &&...args) {
  return com_ptr<T>(new T(std::forward<Args>(args)...));
}

class fake_deferral final : public fake<ICoreWebView2Deferral> {
public:
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completed;
    return S_OK;
  }
  int completed = 0;
};

class fake_settings final : public fake<ICoreWebView2Settings5> {
public:
  fake_settings()
      : fake({ICoreWebView2Settings::iid, ICoreWebView2Settings2::iid, ICoreWebView2Settings3::iid,
              ICoreWebView2Settings4::iid}) {}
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
  std::map<std::string, BOOL> values;

private:
  HRESULT set(const char *name, BOOL v) {
    values[name] = v;
    return S_OK;
  }
};

// The web view: keeps the handlers the host registered, and what the host posted or ran.
class fake_view final : public fake<ICoreWebView2> {
public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **out) override {
    settings->AddRef();
    *out = settings.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    navigated.emplace_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler *h,
                                                   EventRegistrationToken *) override {
    return keep(navigation_starting, h);
  }
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler *h, EventRegistrationToken *) override {
    return keep(frame_navigation_starting, h);
  }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler *h,
                                                    EventRegistrationToken *) override {
    return keep(script_dialog_opening, h);
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler *h,
                                              EventRegistrationToken *) override {
    return keep(process_failed, h);
  }
  HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler *done) override {
    scripts.emplace_back(script);
    if (done != nullptr)
      done->Invoke(S_OK, L"null");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override {
    posted.emplace_back(message);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler *h,
                                                   EventRegistrationToken *) override {
    web_messages_received.push_back(com_ptr<ICoreWebView2WebMessageReceivedEventHandler>::share(h));
    return keep(web_message_received, h);
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler *h,
                                                   EventRegistrationToken *) override {
    return keep(new_window_requested, h);
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler *h, EventRegistrationToken *) override {
    return keep(web_resource_requested, h);
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          web_resource_context context) override {
    filters.emplace_back(uri);
    filter_contexts.push_back(context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
      ICoreWebView2WindowCloseRequestedEventHandler *h, EventRegistrationToken *) override {
    return keep(window_close_requested, h);
  }

  com_ptr<fake_settings> settings = make_fake<fake_settings>();
  com_ptr<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  com_ptr<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting;
  com_ptr<ICoreWebView2ScriptDialogOpeningEventHandler> script_dialog_opening;
  com_ptr<ICoreWebView2WebMessageReceivedEventHandler> web_message_received; // the last one
  std::vector<com_ptr<ICoreWebView2WebMessageReceivedEventHandler>> web_messages_received;
  com_ptr<ICoreWebView2ProcessFailedEventHandler> process_failed;
  com_ptr<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
  com_ptr<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested;
  com_ptr<ICoreWebView2WindowCloseRequestedEventHandler> window_close_requested;
  std::vector<std::wstring> navigated, scripts, posted, filters;
  std::vector<web_resource_context> filter_contexts;

private:
  template <typename H> HRESULT keep(com_ptr<H> &slot, H *handler) {
    slot = com_ptr<H>::share(handler);
    return S_OK;
  }
};

// A controller of a current runtime (every interface up to Controller4) or of an old one.
class fake_controller final : public fake<ICoreWebView2Controller4> {
public:
  explicit fake_controller(com_ptr<fake_view> view, bool current_runtime = true)
      : fake(current_runtime ? std::initializer_list<GUID>{ICoreWebView2Controller::iid,
                                                           ICoreWebView2Controller2::iid,
                                                           ICoreWebView2Controller3::iid}
                             : std::initializer_list<GUID>{ICoreWebView2Controller::iid}),
        m_view(std::move(view)), m_current(current_runtime) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **out) override {
    if (!m_current && !IsEqualIID(id, IID_IUnknown) &&
        !IsEqualIID(id, ICoreWebView2Controller::iid)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return fake::QueryInterface(id, out);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    visible = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    bounds = r;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(move_focus_reason) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **out) override {
    m_view->AddRef();
    *out = m_view.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(color c) override {
    background = c;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL v) override {
    allow_external_drop = v;
    return S_OK;
  }

  BOOL visible = -1;
  RECT bounds{};
  std::optional<color> background;
  BOOL allow_external_drop = -1;

private:
  com_ptr<fake_view> m_view;
  bool m_current;
};

// A response the fake environment made: its status, reason, headers and the whole stream, and
// whether the stream was agile (then read, as the runtime reads it, on a thread of its own).
class fake_response final : public fake<ICoreWebView2WebResourceResponse> {
public:
  int status = 0;
  std::wstring reason, headers;
  std::string body;
  bool agile = false;
};

class fake_environment final : public fake<ICoreWebView2Environment> {
public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream *content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse **out) override {
    auto *made = new fake_response();
    made->status = status;
    made->reason = reason ? reason : L"";
    made->headers = headers ? headers : L"";
    const auto read_all = [content, made] {
      char chunk[4096];
      ULONG read = 0;
      while (SUCCEEDED(content->Read(chunk, sizeof chunk, &read)) && read > 0)
        made->body.append(chunk, read);
    };
    if (content != nullptr) {
      com_ptr<IUnknown> agile;
      made->agile = SUCCEEDED(
          content->QueryInterface(IID_IAgileObject, reinterpret_cast<void **>(agile.put())));
      if (made->agile)
        std::thread(read_all).join();
      else
        read_all();
    }
    *out = made;
    return S_OK;
  }
};

class fake_request final : public fake<ICoreWebView2WebResourceRequest> {
public:
  explicit fake_request(std::wstring uri) : m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *out) override {
    *out = co_string(m_uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR *out) override {
    *out = co_string(L"GET");
    return S_OK;
  }

private:
  std::wstring m_uri;
};

class fake_resource_args final : public fake<ICoreWebView2WebResourceRequestedEventArgs> {
public:
  explicit fake_resource_args(std::wstring uri)
      : m_request(make_fake<fake_request>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest **out) override {
    m_request->AddRef();
    *out = m_request.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *r) override {
    response = com_ptr<fake_response>::share(static_cast<fake_response *>(r));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **out) override {
    deferral = make_fake<fake_deferral>();
    deferral->AddRef();
    *out = deferral.get();
    return S_OK;
  }
  com_ptr<fake_response> response;
  com_ptr<fake_deferral> deferral;

private:
  com_ptr<fake_request> m_request;
};

// A message the page posted: a string, or (when `text` is empty) an object.
class fake_message_args final : public fake<ICoreWebView2WebMessageReceivedEventArgs> {
public:
  fake_message_args(std::wstring source, std::optional<std::wstring> text)
      : m_source(std::move(source)), m_text(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *out) override {
    *out = co_string(m_source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *out) override {
    if (!m_text) {
      *out = nullptr;
      return E_INVALIDARG;
    }
    *out = co_string(*m_text);
    return S_OK;
  }

private:
  std::wstring m_source;
  std::optional<std::wstring> m_text;
};

// A DOM File object of a message, by its path (empty: a File with none on disk).
class fake_file final : public fake<ICoreWebView2File> {
public:
  explicit fake_file(std::wstring path) : m_path(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR *out) override {
    *out = co_string(m_path);
    return S_OK;
  }

private:
  std::wstring m_path;
};

class fake_object_collection final : public fake<ICoreWebView2ObjectCollectionView> {
public:
  explicit fake_object_collection(std::vector<com_ptr<IUnknown>> objects)
      : m_objects(std::move(objects)) {}
  HRESULT STDMETHODCALLTYPE get_Count(UINT32 *out) override {
    *out = static_cast<UINT32>(m_objects.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown **out) override {
    if (index >= m_objects.size())
      return E_INVALIDARG;
    *out = m_objects[index].get();
    (*out)->AddRef();
    return S_OK;
  }

private:
  std::vector<com_ptr<IUnknown>> m_objects;
};

// A string message of a runtime that passes DOM objects with it (postMessageWithAdditionalObjects).
class fake_message_args_with_objects final
    : public fake<ICoreWebView2WebMessageReceivedEventArgs2> {
public:
  fake_message_args_with_objects(std::wstring source, std::wstring text,
                                 std::vector<com_ptr<IUnknown>> objects)
      : fake({ICoreWebView2WebMessageReceivedEventArgs::iid}), m_source(std::move(source)),
        m_text(std::move(text)), m_objects(make_fake<fake_object_collection>(std::move(objects))) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *out) override {
    *out = co_string(m_source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *out) override {
    *out = co_string(m_text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_AdditionalObjects(ICoreWebView2ObjectCollectionView **out) override {
    *out = m_objects.get();
    (*out)->AddRef();
    return S_OK;
  }

private:
  std::wstring m_source, m_text;
  com_ptr<fake_object_collection> m_objects;
};

class fake_process_failed_args final : public fake<ICoreWebView2ProcessFailedEventArgs> {
public:
  explicit fake_process_failed_args(process_failed_kind kind) : m_kind(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(process_failed_kind *out) override {
    *out = m_kind;
    return S_OK;
  }

private:
  process_failed_kind m_kind;
};

class fake_navigation_args final : public fake<ICoreWebView2NavigationStartingEventArgs> {
public:
  explicit fake_navigation_args(std::wstring uri) : m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *out) override {
    *out = co_string(m_uri);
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

class fake_new_window_args final : public fake<ICoreWebView2NewWindowRequestedEventArgs> {
public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
    handled = v;
    return S_OK;
  }
  BOOL handled = FALSE;
};

class fake_dialog_args final : public fake<ICoreWebView2ScriptDialogOpeningEventArgs> {
public:
  fake_dialog_args(script_dialog_kind kind, std::wstring message)
      : m_kind(kind), m_message(std::move(message)) {}
  HRESULT STDMETHODCALLTYPE get_Kind(script_dialog_kind *out) override {
    *out = m_kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR *out) override {
    *out = co_string(m_message);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    ++accepted;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **out) override {
    deferral = make_fake<fake_deferral>();
    deferral->AddRef();
    *out = deferral.get();
    return S_OK;
  }
  int accepted = 0;
  com_ptr<fake_deferral> deferral;

private:
  script_dialog_kind m_kind;
  std::wstring m_message;
};

// Dispatches this thread's window messages (where the host's UI queue runs its tasks) until
// `done` holds; false if nothing arrives for a long while, so a broken host fails, not hangs.
template <typename F> bool pump_until(F done) {
  while (!done()) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_ALLINPUT) == WAIT_TIMEOUT)
      return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// Runs whatever the UI queue holds now.
inline void pump_pending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

} // namespace meme::testing_support
