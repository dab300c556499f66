#include "host/gtk/remembered_window.hpp"

#include "commands/window_geometry.hpp"
#include "host/gtk/app_identity.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

namespace meme::host {

namespace {

struct followed_window {
  app_handle *app = nullptr;
  window_geometry last; // the last size and place while not maximised
};

std::vector<screen_area> screen_areas(GtkWindow *window) {
  std::vector<screen_area> areas;
  GdkDisplay *display = gtk_widget_get_display(GTK_WIDGET(window));
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    areas.push_back({area.x, area.y, area.width, area.height});
  }
  return areas;
}

gboolean on_configure(GtkWidget *widget, GdkEvent *, gpointer data) {
  auto *followed = static_cast<followed_window *>(data);
  GtkWindow *window = GTK_WINDOW(widget);
  // the maximised size may come before the state that says so
  if (!followed->last.maximized && !gtk_window_is_maximized(window)) {
    gtk_window_get_position(window, &followed->last.x, &followed->last.y);
    gtk_window_get_size(window, &followed->last.width, &followed->last.height);
  }
  return FALSE;
}

gboolean on_state(GtkWidget *, GdkEventWindowState *event, gpointer data) {
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
    static_cast<followed_window *>(data)->last.maximized =
        (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

void on_destroy(GtkWidget *, gpointer data) {
  auto *followed = static_cast<followed_window *>(data);
  if (auto saved = save_window_geometry(*followed->app, followed->last); !saved) {
    std::fprintf(stderr, "the window's geometry was not kept: %s\n", saved.error().message.c_str());
    std::fflush(stderr);
  }
}

} // namespace

void remember_window_geometry(GtkWindow *window, app_handle &app) {
  auto *followed = new followed_window{&app, {0, 0, window_width, window_height, false}};
  g_object_set_data_full(G_OBJECT(window), "meme-followed-window", followed,
                         [](gpointer data) { delete static_cast<followed_window *>(data); });
  const auto kept = load_window_geometry(app);
  const auto areas = screen_areas(window);
  if (const auto placed =
          kept ? place_on_screens(*kept, areas, minimum_page_width, minimum_page_height)
               : std::nullopt) {
    followed->last = *placed;
    gtk_window_set_default_size(window, placed->width, placed->height);
    gtk_window_move(window, placed->x, placed->y);
    if (placed->maximized)
      gtk_window_maximize(window);
  }
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), followed);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), followed);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), followed);
}

} // namespace meme::host
