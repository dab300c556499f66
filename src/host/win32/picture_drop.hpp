#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <windows.h>

#include <ole2.h>

#include <functional>

namespace meme::host {

using drop_sink = std::function<void(picture_sources)>;

// Whether a drag that this program started is running: its drops never come back in as copies.
// Whoever starts a drag out of the window (DoDragDrop) sets it for the drag's duration.
void set_own_drag_running(bool running);

// A drop target that takes picture files (CF_HDROP) and picture data ("GIF", "PNG", CF_DIBV5,
// CF_DIB) as a copy and hands each drop that brought something to `dropped`, on the thread the
// drop arrives on (the window's). Its one reference belongs to the caller.
[[nodiscard]] IDropTarget *new_picture_drop_target(drop_sink dropped);

// Registers such a target for `window` and every window inside it (the web view's, which would
// otherwise refuse the drop itself). OLE must be initialised on the calling thread.
[[nodiscard]] result<void> accept_picture_drops(HWND window, drop_sink dropped);

} // namespace meme::host
