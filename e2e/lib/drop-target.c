/* Another program's window that takes dropped files, as a chat program or file manager does: it
 * prints "motion" once when a drag first moves over it, then "drop URI" for each URI dropped. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static gboolean moved = FALSE;

static gboolean on_motion(GtkWidget *widget, GdkDragContext *context, gint x, gint y, guint time,
                          gpointer data) {
  (void)widget, (void)x, (void)y, (void)data;
  if (!moved) {
    moved = TRUE;
    printf("motion\n");
    fflush(stdout);
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

static void on_leave(GtkWidget *widget, GdkDragContext *context, guint time, gpointer data) {
  (void)widget, (void)context, (void)time, (void)data;
  moved = FALSE;
}

static void on_received(GtkWidget *widget, GdkDragContext *context, gint x, gint y,
                        GtkSelectionData *selection, guint info, guint time, gpointer data) {
  (void)widget, (void)context, (void)x, (void)y, (void)info, (void)time, (void)data;
  gchar **uris = gtk_selection_data_get_uris(selection);
  for (gchar **uri = uris; uri != NULL && *uri != NULL; ++uri)
    printf("drop %s\n", *uri);
  if (uris == NULL)
    printf("drop nothing\n");
  fflush(stdout);
  g_strfreev(uris);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 5) {
    fprintf(stderr, "usage: drop-target X Y WIDTH HEIGHT\n");
    return 2;
  }
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drop-target");
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  gtk_window_set_default_size(GTK_WINDOW(window), atoi(argv[3]), atoi(argv[4]));
  gtk_drag_dest_set(window, GTK_DEST_DEFAULT_DROP | GTK_DEST_DEFAULT_HIGHLIGHT, NULL, 0,
                    GDK_ACTION_COPY);
  gtk_drag_dest_add_uri_targets(window);
  g_signal_connect(window, "drag-motion", G_CALLBACK(on_motion), NULL);
  g_signal_connect(window, "drag-leave", G_CALLBACK(on_leave), NULL);
  g_signal_connect(window, "drag-data-received", G_CALLBACK(on_received), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  printf("ready\n");
  fflush(stdout);
  gtk_main();
  return 0;
}
