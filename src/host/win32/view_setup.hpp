#pragma once

#include "host/win32/webview2.hpp"

#include <functional>

namespace meme::host {

// The web view as the product wants it, set before the first navigation: scripts and the
// message bridge on; the browser's own dialogs, context menu, zoom keys, pinch zoom, status bar,
// host objects and (outside a developer build) developer tools off; files dropped on the window
// go to the page, which hands them over; the dark background is painted before the first frame;
// only the page's own origin may be shown, and no second window opens. `close` runs when the page
// asks to close its window.
void configure_view(webview2::ICoreWebView2Controller *controller, webview2::ICoreWebView2 *view,
                    std::function<void()> close);

} // namespace meme::host
