#pragma once

#include <gtk/gtk.h>

namespace meme::host {

// Before the web view exists: when GTK would give the window its XIM module, asks for the
// input method framework's own module (or GTK's simple context) instead, and says so on
// stderr. Under XIM the view stops repainting (host/input_method_modules.hpp).
void keep_input_method_off_xim(GtkWidget *window);

} // namespace meme::host
