#include "host/win32/process_failure.hpp"

#include "host/win32/com_support.hpp"

namespace meme::host {

using namespace webview2;

process_recovery recovery_for(process_failed_kind kind, reload_limit &limit,
                              reload_limit::clock::time_point now) {
  if (kind != process_failed_browser_exited && kind != process_failed_render_exited)
    return process_recovery::none;
  if (!limit.allow(now))
    return process_recovery::give_up;
  return kind == process_failed_browser_exited ? process_recovery::recreate
                                               : process_recovery::reload;
}

void watch_process_failures(ICoreWebView2 *view, reload_limit &limit,
                            std::function<void(process_recovery)> recover) {
  auto handler = make_callback<ICoreWebView2ProcessFailedEventHandler>(
      [&limit, recover = std::move(recover)](ICoreWebView2 *,
                                             ICoreWebView2ProcessFailedEventArgs *args) {
        process_failed_kind kind{};
        if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind)))
          return S_OK;
        recover(recovery_for(kind, limit, reload_limit::clock::now()));
        return S_OK;
      });
  EventRegistrationToken token{};
  view->add_ProcessFailed(handler.get(), &token);
}

} // namespace meme::host
