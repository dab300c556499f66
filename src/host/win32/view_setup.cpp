#include "host/win32/view_setup.hpp"

#include "host/win32/app_identity.hpp"
#include "host/win32/com_support.hpp"

#include <string>

namespace meme::host {

using namespace webview2;

namespace {

// Only the stored pages may be shown: any other page would reach the command bridge too.
bool may_show(const std::wstring &uri) {
  const std::wstring own = std::wstring(page_origin) + L"/";
  return uri.compare(0, own.size(), own) == 0 || uri.compare(0, 6, L"about:") == 0;
}

void apply_settings(ICoreWebView2 *view) {
  com_ptr<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(settings.put())))
    return;
  settings->put_IsScriptEnabled(TRUE);
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreDevToolsEnabled(developer_build ? TRUE : FALSE);
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  settings->put_AreHostObjectsAllowed(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  // Older runtimes lack the newer settings; what they lack stays at its default.
  if (auto pinch = settings.as<ICoreWebView2Settings5>())
    pinch->put_IsPinchZoomEnabled(FALSE);
}

} // namespace

void configure_view(ICoreWebView2Controller *controller, ICoreWebView2 *view,
                    std::function<void()> close) {
  apply_settings(view);

  auto owner = com_ptr<ICoreWebView2Controller>::share(controller);
  if (auto painted = owner.as<ICoreWebView2Controller2>())
    painted->put_DefaultBackgroundColor({255, background_red, background_green, background_blue});
  // The runtime gives dropped files to the page, which hands them over (picture_drop.hpp).
  if (auto drops = owner.as<ICoreWebView2Controller4>())
    drops->put_AllowExternalDrop(TRUE);

  auto guard = make_callback<ICoreWebView2NavigationStartingEventHandler>(
      [](ICoreWebView2 *, ICoreWebView2NavigationStartingEventArgs *args) {
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri)) || !may_show(take_co_string(uri)))
          args->put_Cancel(TRUE);
        return S_OK;
      });
  EventRegistrationToken token{};
  view->add_NavigationStarting(guard.get(), &token);
  view->add_FrameNavigationStarting(guard.get(), &token);

  auto no_popups = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
      [](ICoreWebView2 *, ICoreWebView2NewWindowRequestedEventArgs *args) {
        args->put_Handled(TRUE);
        return S_OK;
      });
  view->add_NewWindowRequested(no_popups.get(), &token);

  auto closing = make_callback<ICoreWebView2WindowCloseRequestedEventHandler>(
      [close = std::move(close)](ICoreWebView2 *, IUnknown *) {
        if (close)
          close();
        return S_OK;
      });
  view->add_WindowCloseRequested(closing.get(), &token);
}

} // namespace meme::host
