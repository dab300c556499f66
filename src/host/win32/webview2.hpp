#pragma once

// The few WebView2 interfaces this host uses, declared from the published interface definitions
// (WebView2.idl of SDK 1.0.2792.45). Interface ids and the order of methods are the binary
// interface: every method keeps its slot. Methods the host never calls are declared as
// placeholders that answer E_NOTIMPL, so a test's fake only implements what the host uses.

#include <windows.h>

#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>
#include <string_view>

namespace meme::host::webview2 {

// An interface id from its textual form, so the ids are copied exactly as published.
consteval GUID guid(std::string_view text) {
  auto hex = [&](std::size_t from, std::size_t digits) {
    std::uint64_t value = 0;
    for (std::size_t i = from; i < from + digits; ++i) {
      const char c = text[i];
      const unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                             : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                    : throw "not a hex digit";
      value = value * 16 + digit;
    }
    return value;
  };
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    throw "not an interface id";
  GUID id{};
  id.Data1 = static_cast<unsigned long>(hex(0, 8));
  id.Data2 = static_cast<unsigned short>(hex(9, 4));
  id.Data3 = static_cast<unsigned short>(hex(14, 4));
  id.Data4[0] = static_cast<unsigned char>(hex(19, 2));
  id.Data4[1] = static_cast<unsigned char>(hex(21, 2));
  for (std::size_t i = 0; i < 6; ++i)
    id.Data4[2 + i] = static_cast<unsigned char>(hex(24 + 2 * i, 2));
  return id;
}

#define MEME_WV2_UNUSED(name)                                                                      \
  virtual HRESULT STDMETHODCALLTYPE name() {                                                       \
    return E_NOTIMPL;                                                                              \
  }

enum web_resource_context : int { web_resource_context_all = 0 };
enum script_dialog_kind : int {
  script_dialog_alert = 0,
  script_dialog_confirm = 1,
  script_dialog_prompt = 2,
  script_dialog_beforeunload = 3,
};
enum move_focus_reason : int { move_focus_programmatic = 0 };
enum process_failed_kind : int {
  process_failed_browser_exited = 0,
  process_failed_render_exited = 1,
  process_failed_render_unresponsive = 2,
  process_failed_frame_render_exited = 3,
};

struct color {
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceResponse;

struct ICoreWebView2Deferral : IUnknown {
  static constexpr GUID iid = guid("c10e7f7b-b585-46f0-a623-8befbf3e4ee0");
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

// Completion and event handlers: the host implements these (com_support.hpp).

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  static constexpr GUID iid = guid("4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d");
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment *result) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID iid = guid("6c4819f3-c9b7-4260-8127-c9f5bde7f68c");
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller *result) = 0;
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  static constexpr GUID iid = guid("49511172-cc67-4bca-9923-137112f4c4cc");
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, LPCWSTR result) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2ScriptDialogOpeningEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID iid = guid("57213f19-00e6-49fa-8e07-898ea01ecbd2");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                           ICoreWebView2WebMessageReceivedEventArgs *args) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID iid = guid("ab00b74c-15f1-4646-80e8-e76341d25d71");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                           ICoreWebView2WebResourceRequestedEventArgs *args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr GUID iid = guid("9adbe429-f36d-432b-9ddc-f8881fbd76e3");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                           ICoreWebView2NavigationStartingEventArgs *args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr GUID iid = guid("d4c185fe-c81c-4989-97af-2d3fa7ab5651");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                           ICoreWebView2NewWindowRequestedEventArgs *args) = 0;
};

struct ICoreWebView2ScriptDialogOpeningEventHandler : IUnknown {
  static constexpr GUID iid = guid("ef381bf9-afa8-4e37-91c4-8ac48524bdfb");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                           ICoreWebView2ScriptDialogOpeningEventArgs *args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr GUID iid = guid("79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender,
                                           ICoreWebView2ProcessFailedEventArgs *args) = 0;
};

struct ICoreWebView2WindowCloseRequestedEventHandler : IUnknown {
  static constexpr GUID iid = guid("5c19e9e0-092f-486b-affa-ca8231913039");
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2 *sender, IUnknown *args) = 0;
};

// Environment and its options.

struct ICoreWebView2Environment : IUnknown {
  static constexpr GUID iid = guid("b96d755e-0319-4e92-a296-23436f46a1fc");
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream *content, int status_code, LPCWSTR reason_phrase,
                            LPCWSTR headers, ICoreWebView2WebResourceResponse **response) = 0;
  MEME_WV2_UNUSED(get_BrowserVersionString)
  MEME_WV2_UNUSED(add_NewBrowserVersionAvailable)
  MEME_WV2_UNUSED(remove_NewBrowserVersionAvailable)
};

// Implemented by the host and handed to the runtime at environment creation.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  static constexpr GUID iid = guid("2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5");
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL *allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

struct ICoreWebView2EnvironmentOptions6 : IUnknown {
  static constexpr GUID iid = guid("57d29cc3-c84f-42a0-b0e2-effbd5e179de");
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL *value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) = 0;
};

// Controller: the view's place in the window.

struct ICoreWebView2Controller : IUnknown {
  static constexpr GUID iid = guid("4d00c0d1-9434-4eb6-8078-8697a560334f");
  MEME_WV2_UNUSED(get_IsVisible)
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  MEME_WV2_UNUSED(get_Bounds)
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  MEME_WV2_UNUSED(get_ZoomFactor)
  MEME_WV2_UNUSED(put_ZoomFactor)
  MEME_WV2_UNUSED(add_ZoomFactorChanged)
  MEME_WV2_UNUSED(remove_ZoomFactorChanged)
  MEME_WV2_UNUSED(SetBoundsAndZoomFactor)
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(move_focus_reason reason) = 0;
  MEME_WV2_UNUSED(add_MoveFocusRequested)
  MEME_WV2_UNUSED(remove_MoveFocusRequested)
  MEME_WV2_UNUSED(add_GotFocus)
  MEME_WV2_UNUSED(remove_GotFocus)
  MEME_WV2_UNUSED(add_LostFocus)
  MEME_WV2_UNUSED(remove_LostFocus)
  MEME_WV2_UNUSED(add_AcceleratorKeyPressed)
  MEME_WV2_UNUSED(remove_AcceleratorKeyPressed)
  MEME_WV2_UNUSED(get_ParentWindow)
  MEME_WV2_UNUSED(put_ParentWindow)
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **view) = 0;
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  static constexpr GUID iid = guid("c979903e-d4ca-4228-92eb-47ee3fa96eab");
  MEME_WV2_UNUSED(get_DefaultBackgroundColor)
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(color value) = 0;
};

struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
  static constexpr GUID iid = guid("f9614724-5d2b-41dc-aef7-73d62b51543b");
  MEME_WV2_UNUSED(get_RasterizationScale)
  MEME_WV2_UNUSED(put_RasterizationScale)
  MEME_WV2_UNUSED(get_ShouldDetectMonitorScaleChanges)
  MEME_WV2_UNUSED(put_ShouldDetectMonitorScaleChanges)
  MEME_WV2_UNUSED(add_RasterizationScaleChanged)
  MEME_WV2_UNUSED(remove_RasterizationScaleChanged)
  MEME_WV2_UNUSED(get_BoundsMode)
  MEME_WV2_UNUSED(put_BoundsMode)
};

struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
  static constexpr GUID iid = guid("97d418d5-a426-4e49-a151-e1a10f327d9e");
  MEME_WV2_UNUSED(get_AllowExternalDrop)
  virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;
};

// The web view itself.

struct ICoreWebView2 : IUnknown {
  static constexpr GUID iid = guid("76eceacb-0462-4d94-ac83-423a6793775e");
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **settings) = 0;
  MEME_WV2_UNUSED(get_Source)
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  MEME_WV2_UNUSED(NavigateToString)
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
      ICoreWebView2NavigationStartingEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_NavigationStarting)
  MEME_WV2_UNUSED(add_ContentLoading)
  MEME_WV2_UNUSED(remove_ContentLoading)
  MEME_WV2_UNUSED(add_SourceChanged)
  MEME_WV2_UNUSED(remove_SourceChanged)
  MEME_WV2_UNUSED(add_HistoryChanged)
  MEME_WV2_UNUSED(remove_HistoryChanged)
  MEME_WV2_UNUSED(add_NavigationCompleted)
  MEME_WV2_UNUSED(remove_NavigationCompleted)
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
      ICoreWebView2NavigationStartingEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_FrameNavigationStarting)
  MEME_WV2_UNUSED(add_FrameNavigationCompleted)
  MEME_WV2_UNUSED(remove_FrameNavigationCompleted)
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
      ICoreWebView2ScriptDialogOpeningEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_ScriptDialogOpening)
  MEME_WV2_UNUSED(add_PermissionRequested)
  MEME_WV2_UNUSED(remove_PermissionRequested)
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
      ICoreWebView2ProcessFailedEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_ProcessFailed)
  MEME_WV2_UNUSED(AddScriptToExecuteOnDocumentCreated)
  MEME_WV2_UNUSED(RemoveScriptToExecuteOnDocumentCreated)
  virtual HRESULT STDMETHODCALLTYPE
  ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler *handler) = 0;
  MEME_WV2_UNUSED(CapturePreview)
  MEME_WV2_UNUSED(Reload)
  MEME_WV2_UNUSED(PostWebMessageAsJson)
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_WebMessageReceived)
  MEME_WV2_UNUSED(CallDevToolsProtocolMethod)
  MEME_WV2_UNUSED(get_BrowserProcessId)
  MEME_WV2_UNUSED(get_CanGoBack)
  MEME_WV2_UNUSED(get_CanGoForward)
  MEME_WV2_UNUSED(GoBack)
  MEME_WV2_UNUSED(GoForward)
  MEME_WV2_UNUSED(GetDevToolsProtocolEventReceiver)
  MEME_WV2_UNUSED(Stop)
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
      ICoreWebView2NewWindowRequestedEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_NewWindowRequested)
  MEME_WV2_UNUSED(add_DocumentTitleChanged)
  MEME_WV2_UNUSED(remove_DocumentTitleChanged)
  MEME_WV2_UNUSED(get_DocumentTitle)
  MEME_WV2_UNUSED(AddHostObjectToScript)
  MEME_WV2_UNUSED(RemoveHostObjectFromScript)
  MEME_WV2_UNUSED(OpenDevToolsWindow)
  MEME_WV2_UNUSED(add_ContainsFullScreenElementChanged)
  MEME_WV2_UNUSED(remove_ContainsFullScreenElementChanged)
  MEME_WV2_UNUSED(get_ContainsFullScreenElement)
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_WebResourceRequested)
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                  web_resource_context context) = 0;
  MEME_WV2_UNUSED(RemoveWebResourceRequestedFilter)
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
      ICoreWebView2WindowCloseRequestedEventHandler *handler, EventRegistrationToken *token) = 0;
  MEME_WV2_UNUSED(remove_WindowCloseRequested)
};

struct ICoreWebView2Settings : IUnknown {
  static constexpr GUID iid = guid("e562e4f0-d7fa-43ac-8d71-c05150499f00");
  MEME_WV2_UNUSED(get_IsScriptEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
  MEME_WV2_UNUSED(get_IsWebMessageEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
  MEME_WV2_UNUSED(get_AreDefaultScriptDialogsEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
  MEME_WV2_UNUSED(get_IsStatusBarEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
  MEME_WV2_UNUSED(get_AreDevToolsEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
  MEME_WV2_UNUSED(get_AreDefaultContextMenusEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
  MEME_WV2_UNUSED(get_AreHostObjectsAllowed)
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
  MEME_WV2_UNUSED(get_IsZoomControlEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
  MEME_WV2_UNUSED(get_IsBuiltInErrorPageEnabled)
  MEME_WV2_UNUSED(put_IsBuiltInErrorPageEnabled)
};

struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  static constexpr GUID iid = guid("ee9a0f68-f46c-4e32-ac23-ef8cac224d2a");
  MEME_WV2_UNUSED(get_UserAgent)
  MEME_WV2_UNUSED(put_UserAgent)
};

struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  static constexpr GUID iid = guid("fdb5ab74-af33-4854-84f0-0a631deb5eba");
  MEME_WV2_UNUSED(get_AreBrowserAcceleratorKeysEnabled)
  MEME_WV2_UNUSED(put_AreBrowserAcceleratorKeysEnabled)
};

struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  static constexpr GUID iid = guid("cb56846c-4168-4d53-b04f-03b6d6796ff2");
  MEME_WV2_UNUSED(get_IsPasswordAutosaveEnabled)
  MEME_WV2_UNUSED(put_IsPasswordAutosaveEnabled)
  MEME_WV2_UNUSED(get_IsGeneralAutofillEnabled)
  MEME_WV2_UNUSED(put_IsGeneralAutofillEnabled)
};

struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  static constexpr GUID iid = guid("183e7052-1d03-43a0-ab99-98e043b66b39");
  MEME_WV2_UNUSED(get_IsPinchZoomEnabled)
  virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;
};

// Event arguments and the objects they carry.

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr GUID iid = guid("0f99a40c-e962-4207-9e92-e3d542eff849");
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *uri) = 0;
  MEME_WV2_UNUSED(get_WebMessageAsJson)
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR *message) = 0;
};

struct ICoreWebView2ObjectCollectionView : IUnknown {
  static constexpr GUID iid = guid("0f36fd87-4f69-4415-98da-888f89fb9a33");
  virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32 *count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown **value) = 0;
};

// A DOM File object the page passed with a message (runtime 1.0.1774.30 and later).
struct ICoreWebView2File : IUnknown {
  static constexpr GUID iid = guid("f2c19559-6bc1-4583-a757-90021be9afec");
  virtual HRESULT STDMETHODCALLTYPE get_Path(LPWSTR *path) = 0;
};

// The objects of chrome.webview.postMessageWithAdditionalObjects (runtime 1.0.1774.30 and later).
struct ICoreWebView2WebMessageReceivedEventArgs2 : ICoreWebView2WebMessageReceivedEventArgs {
  static constexpr GUID iid = guid("06fc7ab7-c90c-4297-9389-33ca01cf6d5e");
  virtual HRESULT STDMETHODCALLTYPE
  get_AdditionalObjects(ICoreWebView2ObjectCollectionView **objects) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr GUID iid = guid("8155a9a4-1474-4a86-8cae-151b0fa6b8ca");
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(process_failed_kind *kind) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr GUID iid = guid("97055cd4-512c-4264-8b5f-e3f446cea6a5");
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *uri) = 0;
  MEME_WV2_UNUSED(put_Uri)
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR *method) = 0;
  MEME_WV2_UNUSED(put_Method)
  MEME_WV2_UNUSED(get_Content)
  MEME_WV2_UNUSED(put_Content)
  MEME_WV2_UNUSED(get_Headers)
};

struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr GUID iid = guid("aafcc94f-fa27-48fd-97df-830ef75aaec9");
  MEME_WV2_UNUSED(get_Content)
  MEME_WV2_UNUSED(put_Content)
  MEME_WV2_UNUSED(get_Headers)
  MEME_WV2_UNUSED(get_StatusCode)
  MEME_WV2_UNUSED(put_StatusCode)
  MEME_WV2_UNUSED(get_ReasonPhrase)
  MEME_WV2_UNUSED(put_ReasonPhrase)
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr GUID iid = guid("453e667f-12c7-49d4-be6d-ddbe7956f57a");
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest **request) = 0;
  MEME_WV2_UNUSED(get_Response)
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *response) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **deferral) = 0;
  MEME_WV2_UNUSED(get_ResourceContext)
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr GUID iid = guid("5b495469-e119-438a-9b18-7604f25f2e49");
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *uri) = 0;
  MEME_WV2_UNUSED(get_IsUserInitiated)
  MEME_WV2_UNUSED(get_IsRedirected)
  MEME_WV2_UNUSED(get_RequestHeaders)
  MEME_WV2_UNUSED(get_Cancel)
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  MEME_WV2_UNUSED(get_NavigationId)
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr GUID iid = guid("34acb11c-fc37-4418-9132-f9c21d1eafb9");
  MEME_WV2_UNUSED(get_Uri)
  MEME_WV2_UNUSED(put_NewWindow)
  MEME_WV2_UNUSED(get_NewWindow)
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  MEME_WV2_UNUSED(get_Handled)
  MEME_WV2_UNUSED(get_IsUserInitiated)
  MEME_WV2_UNUSED(GetDeferral)
  MEME_WV2_UNUSED(get_WindowFeatures)
};

struct ICoreWebView2ScriptDialogOpeningEventArgs : IUnknown {
  static constexpr GUID iid = guid("7390bb70-abe0-4843-9529-f143b31b03d6");
  MEME_WV2_UNUSED(get_Uri)
  virtual HRESULT STDMETHODCALLTYPE get_Kind(script_dialog_kind *kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Message(LPWSTR *message) = 0;
  virtual HRESULT STDMETHODCALLTYPE Accept() = 0;
  MEME_WV2_UNUSED(get_DefaultText)
  MEME_WV2_UNUSED(get_ResultText)
  MEME_WV2_UNUSED(put_ResultText)
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **deferral) = 0;
};

#undef MEME_WV2_UNUSED

// The runtime's entry point in EmbeddedBrowserWebView.dll. Undocumented; this shape (check for a
// running browser, runtime kind 0 for an installed runtime, user data folder, options, handler)
// is what the published loader passes and what every independent reimplementation agrees on.
using create_environment_internal = HRESULT(STDMETHODCALLTYPE *)(
    bool check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown *options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler);

// The documented export of WebView2Loader.dll.
using create_environment_with_options = HRESULT(STDMETHODCALLTYPE *)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions *options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler);

} // namespace meme::host::webview2
