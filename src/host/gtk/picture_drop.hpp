#pragma once

#include "commands/app_handle.hpp"

#include <functional>

typedef struct _GtkWidget GtkWidget;

namespace meme::host {

// Makes `widget` take drops of picture files and of picture data from other programs; each drop
// that brought something goes to `dropped` on the main thread. Drags that start in this program
// (a picture dragged out of the window) are refused, so they never come back in as copies.
void accept_picture_drops(GtkWidget *widget, std::function<void(picture_sources)> dropped);

} // namespace meme::host
