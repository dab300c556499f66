#pragma once

#include "commands/app_handle.hpp"
#include "host/win32/webview2.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace meme::host {

using drop_sink = std::function<void(picture_sources)>;

// Whether a drag that this program started is running: its drops never come back in as copies.
// Whoever starts a drag out of the window (DoDragDrop) sets it for the drag's duration.
void set_own_drag_running(bool running);

// What the page posts, with the dropped File objects, once it took a drop of files
// (ui/bridge/webViewChannel.ts).
inline constexpr std::wstring_view dropped_files_message = L"dropped_files";

// The paths of the File objects a message carries, in order; none for a message without them,
// from an older runtime (before 1.0.1774.30) or a File with no path on disk.
[[nodiscard]] std::vector<std::string>
dropped_file_paths(webview2::ICoreWebView2WebMessageReceivedEventArgs *args);

// Takes drops as the runtime gives them: to the page, which takes a drop of files and posts
// dropped_files_message with the File objects. The windows of the view belong to the runtime's
// browser process, so no drop target of ours can stand in for it. Each such message of the page's
// own origin, outside a drag of our own, goes to `dropped` on the window's thread with the paths
// it names (none when no File had a path on disk).
void accept_picture_drops(webview2::ICoreWebView2 *view, drop_sink dropped);

} // namespace meme::host
