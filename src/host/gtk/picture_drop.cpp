#include "host/gtk/picture_drop.hpp"

#include "host/gtk/clipboard_read.hpp"

#include <gtk/gtk.h>

#include <string>

namespace meme::host {

namespace {

using drop_sink = std::function<void(picture_sources)>;

// The first import target the drag offers, files first; GDK_NONE when it offers none, or when
// the drag began in this program.
GdkAtom wanted_target(GdkDragContext *context, bool pictures_only = false) {
  if (gtk_drag_get_source_widget(context) != nullptr)
    return GDK_NONE;
  GList *offered = gdk_drag_context_list_targets(context);
  const auto find = [&](std::string_view name) {
    const GdkAtom atom = gdk_atom_intern(std::string(name).c_str(), FALSE);
    return g_list_find(offered, atom) != nullptr ? atom : GDK_NONE;
  };
  if (!pictures_only)
    for (std::string_view t : file_targets)
      if (GdkAtom atom = find(t); atom != GDK_NONE)
        return atom;
  for (std::string_view t : picture_targets)
    if (GdkAtom atom = find(t); atom != GDK_NONE)
      return atom;
  return GDK_NONE;
}

gboolean on_motion(GtkWidget *, GdkDragContext *context, gint, gint, guint time, gpointer) {
  if (wanted_target(context) == GDK_NONE)
    return FALSE; // no drop here: GTK answers the source so
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_drop(GtkWidget *widget, GdkDragContext *context, gint, gint, guint time, gpointer) {
  const GdkAtom target = wanted_target(context);
  if (target == GDK_NONE) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  gtk_drag_get_data(widget, context, target, time);
  return TRUE;
}

void on_data(GtkWidget *widget, GdkDragContext *context, gint, gint, GtkSelectionData *selection,
             guint, guint time, gpointer data) {
  picture_sources sources = sources_of_selection(selection);
  // A browser offers a web address as a uri list: the picture's own bytes are asked for then.
  if (sources.files.empty() && sources.data.empty()) {
    const GdkAtom asked = gtk_selection_data_get_target(selection);
    if (const GdkAtom picture = wanted_target(context, true);
        picture != GDK_NONE && picture != asked) {
      gtk_drag_get_data(widget, context, picture, time);
      return;
    }
  }
  const bool brought = !sources.files.empty() || !sources.data.empty();
  gtk_drag_finish(context, brought, FALSE, time);
  if (brought)
    (*static_cast<drop_sink *>(data))(std::move(sources));
}

} // namespace

void accept_picture_drops(GtkWidget *widget, std::function<void(picture_sources)> dropped) {
  // No default handling: motion and drop decide by the drag's source and targets themselves.
  gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), nullptr, 0, GDK_ACTION_COPY);
  GtkTargetList *targets = gtk_target_list_new(nullptr, 0);
  for (std::string_view t : file_targets)
    gtk_target_list_add(targets, gdk_atom_intern(std::string(t).c_str(), FALSE), 0, 0);
  for (std::string_view t : picture_targets)
    gtk_target_list_add(targets, gdk_atom_intern(std::string(t).c_str(), FALSE), 0, 0);
  gtk_drag_dest_set_target_list(widget, targets);
  gtk_target_list_unref(targets);

  auto *sink = new drop_sink(std::move(dropped));
  g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), nullptr);
  g_signal_connect_data(
      widget, "drag-data-received", G_CALLBACK(on_data), sink,
      +[](gpointer p, GClosure *) { delete static_cast<drop_sink *>(p); },
      static_cast<GConnectFlags>(0));
}

} // namespace meme::host
