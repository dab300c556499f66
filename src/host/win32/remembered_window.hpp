#pragma once

#include "commands/app_handle.hpp"
#include "commands/window_geometry.hpp"

#include <windows.h>

namespace meme::host {

// Gives the window, before it is shown, the size and place it had when the program last ended,
// placed on the monitors there are now; answers how to show it (SW_SHOWMAXIMIZED when it was
// maximised, else SW_SHOWNORMAL). The window keeps its size when nothing is kept.
[[nodiscard]] int restore_window_geometry(HWND window, app_handle &app);

// The window's geometry now, in screen coordinates: its normal place while it is maximised or
// minimised, and whether it is (or will be restored) maximised.
[[nodiscard]] window_geometry window_geometry_of(HWND window);

// Keeps window_geometry_of(window) for the next start; a failure is only logged.
void save_window_geometry_of(HWND window, app_handle &app);

} // namespace meme::host
