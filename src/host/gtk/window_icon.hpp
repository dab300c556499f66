#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace meme::host {

// The 32 x 32 RGBA window icon compiled into the program; nullptr if it cannot be decoded.
[[nodiscard]] GdkPixbuf *new_window_icon();

} // namespace meme::host
