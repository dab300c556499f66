#pragma once

#include <windows.h>

namespace meme::host {

// The outer size of a main window (WS_OVERLAPPEDWINDOW, no menu) whose client area is `width` x
// `height` logical pixels on a monitor of `dpi`.
[[nodiscard]] inline SIZE frame_size_for(int width, int height, UINT dpi) {
  RECT frame{0, 0, MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
             MulDiv(height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

} // namespace meme::host
