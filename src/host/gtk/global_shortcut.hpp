#pragma once

#include "core/result.hpp"

#include <glib.h>

#include <functional>

namespace meme::host {

// Runs on the main thread when the shortcut is pressed, with the key's time (0 where unknown).
using shortcut_handler = std::function<void(guint32 time)>;

// Takes Ctrl+Alt+M for the whole desktop; main thread, after GTK is initialised. On X11 a key
// grab on the root window. On Wayland the desktop portal's GlobalShortcuts, where the desktop
// offers it: the portal answers later, and what goes wrong then is written to stderr. A failure
// (another program holds the key, no portal) carries why; the application works on without it.
[[nodiscard]] result<void> take_global_shortcut(shortcut_handler on_press);

} // namespace meme::host
