#pragma once

#include "core/result.hpp"
#include "host/gtk/page_events.hpp"

#include <gtk/gtk.h>

#include <string>

namespace meme::host {

// Native drags of picture files out of the window, begun at the page's request while the user
// holds the mouse button on the web view. WebKit never saw that press as a drag, so the drag
// takes its device and time from the press remembered here.

// Watches the view's primary button, and makes `source` the widget drags come from (a widget of
// this program: a drop back on the window knows the drag as its own); the end of each drag goes
// to the page through `events`. Main thread, once.
void attach_file_drag(GtkWidget *view, GtkWidget *source, page_events &events);

// The file's picture reduced to at most 96 x 96 for the drag's icon, read as the picture readers
// read (media::decode_picture_within; a GIF's first picture within bounds); null when it cannot
// be read. Any thread.
[[nodiscard]] GdkPixbuf *new_drag_icon(const std::string &path);

// Starts a drag that carries the file at the absolute `path` as text/uri-list, with `icon`
// (adopted; may be null) under the pointer. Main thread. Fails when the button is no longer
// held on the view.
[[nodiscard]] result<void> begin_file_drag(const std::string &path, GdkPixbuf *icon);

} // namespace meme::host
