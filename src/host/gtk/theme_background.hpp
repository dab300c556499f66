#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace meme::host {

// Paints the window and the web view in the page's background colour from the first frame, so
// no grey or white frame shows before the page's own.
void paint_theme_background(GtkWidget *window, WebKitWebView *view);

} // namespace meme::host
