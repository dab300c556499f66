#include "host/gtk/theme_background.hpp"

#include "host/gtk/glib_support.hpp"

#include <string>

namespace meme::host {

namespace {
// the page's --ow-bg-dark
constexpr const char *background = "#0f0f23";
} // namespace

void paint_theme_background(GtkWidget *window, WebKitWebView *view) {
  GdkRGBA colour;
  gdk_rgba_parse(&colour, background);
  webkit_web_view_set_background_color(view, &colour);

  g_ptr<GtkCssProvider> css(gtk_css_provider_new());
  const std::string rule = std::string("window { background-color: ") + background + "; }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace meme::host
