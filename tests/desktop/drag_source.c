// Another program that drags one thing out, for the end-to-end test of drops:
//   drag_source uri PATH    the file PATH as text/uri-list, as a file manager drags it
//   drag_source TYPE FILE   the bytes of FILE as the target TYPE ("image/png"), as a browser does
// Shows a 120x120 window titled "drag-source" at the screen's top left; a press and a move on it
// start the drag (xdotool does both). Prints "dropped" or "refused" when the drag ends, then exits.
#include <gtk/gtk.h>

#include <stdio.h>
#include <string.h>

static const char *kind;
static gchar *payload;
static gsize payload_size;

static void on_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *selection,
                   guint info, guint time, gpointer data) {
  (void)widget, (void)context, (void)info, (void)time, (void)data;
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         (const guchar *)payload, (gint)payload_size);
}

static gboolean dropped = FALSE;

static gboolean on_failed(GtkWidget *widget, GdkDragContext *context, GtkDragResult result,
                          gpointer data) {
  (void)widget, (void)context, (void)result, (void)data;
  dropped = FALSE;
  return TRUE; // no animation of the icon flying back
}

static void on_end(GtkWidget *widget, GdkDragContext *context, gpointer data) {
  (void)widget, (void)data;
  dropped = gdk_drag_context_get_dest_window(context) != NULL &&
            gdk_drag_context_get_selected_action(context) != 0;
  printf("%s\n", dropped ? "dropped" : "refused");
  fflush(stdout);
  gtk_main_quit();
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    fprintf(stderr, "usage: drag_source uri PATH | drag_source TYPE FILE\n");
    return 2;
  }
  kind = argv[1];
  const char *target = kind;
  if (strcmp(kind, "uri") == 0) {
    gchar *uri = g_filename_to_uri(argv[2], NULL, NULL);
    payload = g_strconcat(uri, "\r\n", NULL);
    payload_size = strlen(payload);
    g_free(uri);
    target = "text/uri-list";
  } else if (!g_file_get_contents(argv[2], &payload, &payload_size, NULL)) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget *box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry entry = {(gchar *)target, 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &entry, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
