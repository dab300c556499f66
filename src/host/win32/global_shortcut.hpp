#pragma once

#include "core/result.hpp"

#include <windows.h>

namespace meme::host {

// The id the shortcut's WM_HOTKEY carries in its wParam.
inline constexpr int search_hotkey_id = 1;

// Takes Ctrl+Alt+M for the whole desktop: its WM_HOTKEY, with search_hotkey_id, reaches `window`
// on that window's thread. A failure (another program holds the key) carries why; the
// application works on without it.
[[nodiscard]] result<void> take_global_shortcut(HWND window);

} // namespace meme::host
