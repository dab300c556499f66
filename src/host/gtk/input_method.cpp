#include "host/gtk/input_method.hpp"

#include "host/gtk/glib_support.hpp"
#include "host/input_method_modules.hpp"

#include <cstdio>
#include <string>

namespace meme::host {

namespace {

// The module GTK gives a new input context of `window` now, as the web view's would get it.
std::string module_for_new_context(GtkWidget *window) {
  g_ptr<GtkIMContext> probe(gtk_im_multicontext_new());
  gtk_im_context_set_client_window(probe.get(), gtk_widget_get_window(window));
  const char *id = gtk_im_multicontext_get_context_id(GTK_IM_MULTICONTEXT(probe.get()));
  std::string module = id != nullptr ? id : "";
  gtk_im_context_set_client_window(probe.get(), nullptr);
  return module;
}

// GTK_IM_MODULE wins over the setting, and the setting's change makes GTK choose again: a
// module named here that is not installed leaves GTK on its own choice.
void ask_for_module(const std::string &module) {
  g_setenv("GTK_IM_MODULE", module.c_str(), TRUE);
  g_object_set(gtk_settings_get_default(), "gtk-im-module", module.c_str(), nullptr);
}

} // namespace

void keep_input_method_off_xim(GtkWidget *window) {
  // the toplevel's own X window is the probe's client: XIM needs nothing native of it
  gtk_widget_realize(window);
  if (module_for_new_context(window) != "xim")
    return;
  const char *xmodifiers = g_getenv("XMODIFIERS");
  for (auto candidate : modules_instead_of_xim(xmodifiers != nullptr ? xmodifiers : "")) {
    const std::string module(candidate);
    ask_for_module(module);
    if (module_for_new_context(window) == module) {
      std::fprintf(stderr,
                   "input method: GTK's xim module stops the web view from repainting; using "
                   "the %s module instead\n",
                   module.c_str());
      std::fflush(stderr);
      return;
    }
  }
}

} // namespace meme::host
