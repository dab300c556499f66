#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace meme::host {

// Replaces the page's window.alert (a native box; the page does not wait) and window.confirm
// (a native box; returns a Promise of the user's choice, since the page cannot block) in every
// page, with boxes owned by `owner`.
void install_message_boxes(WebKitUserContentManager *content, GtkWindow *owner);

} // namespace meme::host
