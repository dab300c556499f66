#include "host/gtk/file_drag.hpp"

#include "host/file_drag_event.hpp"
#include "host/gtk/glib_support.hpp"
#include "host/gtk/page_events.hpp"
#include "media/picture.hpp"

#include <utility>

namespace meme::host {

namespace {

constexpr std::uint32_t icon_size = 96;

struct drag_state {
  GtkWidget *view = nullptr;
  GtkWidget *source = nullptr;
  GdkEvent *press = nullptr;      // the primary button's press on the view, while it is held
  GdkEvent *drag_press = nullptr; // the press the running drag began from
  std::string uri_list;           // what the drag begun last carries
  g_ptr<GdkPixbuf> icon;          // its icon, until the drag has taken it
  bool beginning = false;
};

drag_state state; // main thread only

void forget_press() {
  if (state.press != nullptr)
    gdk_event_free(state.press);
  state.press = nullptr;
}

gboolean on_button_press(GtkWidget *, GdkEventButton *event, gpointer) {
  if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
    forget_press();
    state.press = gdk_event_copy(reinterpret_cast<GdkEvent *>(event));
  }
  return FALSE; // the page gets the press as always
}

gboolean on_button_release(GtkWidget *, GdkEventButton *event, gpointer) {
  if (event->button == GDK_BUTTON_PRIMARY)
    forget_press();
  return FALSE;
}

// The press may still be remembered while its release waits in the queue: ask the server.
bool button_held() {
  GdkDevice *pointer = gdk_event_get_device(state.press);
  GdkWindow *window = gtk_widget_get_window(state.view);
  if (pointer == nullptr || window == nullptr)
    return false;
  GdkModifierType mask{};
  gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
  return (mask & GDK_BUTTON1_MASK) != 0;
}

void on_drag_begin(GtkWidget *, GdkDragContext *context, gpointer) {
  if (!state.beginning || !state.icon)
    return;
  const int width = gdk_pixbuf_get_width(state.icon.get());
  const int height = gdk_pixbuf_get_height(state.icon.get());
  gtk_drag_set_icon_pixbuf(context, state.icon.get(), width / 2, height / 2);
}

void on_drag_data_get(GtkWidget *, GdkDragContext *, GtkSelectionData *selection, guint, guint,
                      gpointer) {
  gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                         reinterpret_cast<const guchar *>(state.uri_list.data()),
                         static_cast<gint>(state.uri_list.size()));
}

// The view saw the press but the drag took the release: without one, WebKit would take the
// next moves for a held button and select text.
void release_on_view() {
  if (state.drag_press == nullptr)
    return;
  GdkEvent *release = state.drag_press;
  state.drag_press = nullptr;
  release->type = GDK_BUTTON_RELEASE;
  release->button.state |= GDK_BUTTON1_MASK;
  gtk_widget_event(state.view, release);
  gdk_event_free(release);
}

void on_drag_end(GtkWidget *, GdkDragContext *, gpointer) {
  state.icon.reset();
  release_on_view();
  send_page_event(file_drag_ended_event, "null");
}

} // namespace

void attach_file_drag(GtkWidget *view, GtkWidget *source) {
  state.view = view;
  state.source = source;
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), nullptr);
  g_signal_connect(source, "drag-begin", G_CALLBACK(on_drag_begin), nullptr);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), nullptr);
}

GdkPixbuf *new_drag_icon(const std::string &path) {
  // The picture readers: what is no regular file is refused unopened, and a picture of any size
  // is reduced while it is decoded.
  auto decoded = media::decode_picture_within(path, icon_size);
  if (!decoded)
    return nullptr;
  auto *image = new media::rgba_image(std::move(decoded).value());
  return gdk_pixbuf_new_from_data(
      image->pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image->width),
      static_cast<int>(image->height), static_cast<int>(image->width) * 4,
      [](guchar *, gpointer owned) { delete static_cast<media::rgba_image *>(owned); }, image);
}

result<void> begin_file_drag(const std::string &path, GdkPixbuf *icon) {
  g_ptr<GdkPixbuf> adopted(icon);
  if (state.source == nullptr)
    return fail("no window is open");
  if (state.press == nullptr || !button_held())
    return fail("the mouse button is no longer held");

  auto uri = file_uri(path);
  if (!uri)
    return fail(uri.error());
  state.uri_list = uri.value() + "\r\n";
  state.icon = std::move(adopted);

  GtkTargetList *targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  state.beginning = true;
  GdkDragContext *context = gtk_drag_begin_with_coordinates(
      state.source, targets, GDK_ACTION_COPY, GDK_BUTTON_PRIMARY, state.press, -1, -1);
  state.beginning = false;
  gtk_target_list_unref(targets);
  if (context == nullptr) {
    state.icon.reset();
    return fail("the system refused the drag");
  }
  // the press belongs to this drag now; the next drag needs a press of its own
  if (state.drag_press != nullptr)
    gdk_event_free(state.drag_press);
  state.drag_press = std::exchange(state.press, nullptr);
  return {};
}

} // namespace meme::host
