#include "host/gtk/file_drag.hpp"

#include "core/file_name.hpp"
#include "core/regular_file.hpp"
#include "host/file_drag_event.hpp"
#include "host/gtk/glib_support.hpp"
#include "media/picture.hpp"

#include <span>
#include <string_view>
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
  page_events *events = nullptr;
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
  state.events->send(file_drag_ended_event, "null");
}

} // namespace

void attach_file_drag(GtkWidget *view, GtkWidget *source, page_events &events) {
  state.view = view;
  state.source = source;
  state.events = &events;
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), nullptr);
  g_signal_connect(source, "drag-begin", G_CALLBACK(on_drag_begin), nullptr);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), nullptr);
}

namespace {

// A GIF's first picture, from gdk-pixbuf's loader fed from the file opened as the picture readers
// open it, within bounds: at most 16 MB of file and a screen of at most 1024 x 1024, which the
// loader composes its first frame on (4 MB); larger ones are dragged with the plain icon.
GdkPixbuf *new_gif_icon(const std::string &path) {
  constexpr std::uint32_t largest_side = 1024;
  auto opened = open_regular_file(path, std::uint64_t{16} << 20);
  if (!opened)
    return nullptr;
  char head[10] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    auto n = opened.file.read_some(std::span<char>(head + got, sizeof head - got));
    if (!n || n.value() == 0)
      return nullptr;
    got += n.value();
  }
  const auto side = [&](int at) {
    return std::uint32_t{static_cast<std::uint8_t>(head[at])} |
           std::uint32_t{static_cast<std::uint8_t>(head[at + 1])} << 8;
  };
  if (std::string_view(head, 3) != "GIF" || side(6) == 0 || side(8) == 0 ||
      side(6) > largest_side || side(8) > largest_side)
    return nullptr;
  g_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("gif", nullptr));
  if (!loader)
    return nullptr;
  // The size the loader itself settles on is checked too: a larger one ends the feeding.
  bool too_large = false;
  g_signal_connect(loader.get(), "size-prepared",
                   G_CALLBACK(+[](GdkPixbufLoader *, gint width, gint height, gpointer flag) {
                     if (width > int{largest_side} || height > int{largest_side})
                       *static_cast<bool *>(flag) = true;
                   }),
                   &too_large);
  bool fed = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar *>(head),
                                     sizeof head, nullptr);
  char buffer[64 * 1024];
  while (fed && !too_large) {
    auto n = opened.file.read_some(buffer);
    if (!n || n.value() == 0)
      break;
    fed = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar *>(buffer), n.value(),
                                  nullptr);
  }
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  GdkPixbuf *first = gdk_pixbuf_loader_get_pixbuf(loader.get()); // the loader's own
  if (too_large || !closed || first == nullptr)
    return nullptr;
  const media::picture_size size =
      media::fit_within(static_cast<std::uint32_t>(gdk_pixbuf_get_width(first)),
                        static_cast<std::uint32_t>(gdk_pixbuf_get_height(first)), icon_size);
  return gdk_pixbuf_scale_simple(first, static_cast<int>(size.width), static_cast<int>(size.height),
                                 GDK_INTERP_BILINEAR);
}

} // namespace

GdkPixbuf *new_drag_icon(const std::string &path) {
  if (path_extension_lower(path) == "gif")
    return new_gif_icon(path);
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
