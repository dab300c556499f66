#pragma once

#include "commands/app_handle.hpp"

typedef struct _GtkWindow GtkWindow;

namespace meme::host {

// Gives the window, before it is shown, the size, place and maximised state it had when the
// program last ended, placed on the screens there are now; the default size when none is kept.
// Then follows the window's changes and saves them when the window is destroyed. Main thread.
void remember_window_geometry(GtkWindow *window, app_handle &app);

} // namespace meme::host
