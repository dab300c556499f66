#pragma once

#include "host/reload_limit.hpp"
#include "host/win32/webview2.hpp"

#include <functional>

namespace meme::host {

// What the host does when one of the runtime's processes ends.
enum class process_recovery {
  none,     // a process the runtime starts again itself (GPU, utilities) or one that may recover
  reload,   // the page's renderer ended: the page is loaded again, as the Linux host does
  recreate, // the browser process ended: the view is dead, a new one is made in the window
  give_up,  // the page keeps failing: the user is told rather than shown a dead window
};

// What to do for a failure of `kind` at `now`; a reload or a new view counts against `limit`.
[[nodiscard]] process_recovery recovery_for(webview2::process_failed_kind kind, reload_limit &limit,
                                            reload_limit::clock::time_point now);

// Calls `recover` on the window's thread with what to do, for each failure the view reports.
void watch_process_failures(webview2::ICoreWebView2 *view, reload_limit &limit,
                            std::function<void(process_recovery)> recover);

} // namespace meme::host
