#include "host/gtk/global_shortcut.hpp"

#include "host/search_shortcut.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <gio/gio.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>
#include <utility>

namespace meme::host {

namespace {

// ---- X11: a passive grab of the key on the root window ----

constexpr unsigned shortcut_modifiers = ControlMask | Mod1Mask; // Ctrl+Alt
// Caps Lock and Num Lock change the state a key arrives with: grab with each of them too.
constexpr unsigned lock_masks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

struct x11_grab {
  KeyCode code;
  shortcut_handler on_press;
};

GdkFilterReturn on_root_event(GdkXEvent *native, GdkEvent *, gpointer data) {
  const auto *event = static_cast<const XEvent *>(native);
  const auto &grab = *static_cast<const x11_grab *>(data);
  if (event->type != KeyPress || event->xkey.keycode != grab.code ||
      (event->xkey.state & ~(LockMask | Mod2Mask)) != shortcut_modifiers)
    return GDK_FILTER_CONTINUE;
  grab.on_press(static_cast<guint32>(event->xkey.time));
  return GDK_FILTER_REMOVE;
}

result<void> grab_on_x11(GdkDisplay *display, shortcut_handler on_press) {
  Display *x = GDK_DISPLAY_XDISPLAY(display);
  const KeyCode code = XKeysymToKeycode(x, XK_m);
  if (code == 0)
    return fail("the keyboard map has no M key");
  const Window root = DefaultRootWindow(x);
  gdk_x11_display_error_trap_push(display);
  for (const unsigned locks : lock_masks)
    XGrabKey(x, code, shortcut_modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
  // BadAccess: another client grabbed the same key first.
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    gdk_x11_display_error_trap_push(display);
    for (const unsigned locks : lock_masks)
      XUngrabKey(x, code, shortcut_modifiers | locks, root);
    gdk_x11_display_error_trap_pop_ignored(display);
    return fail("another program holds it");
  }
  // Kept for the life of the process, as the grab is.
  gdk_window_add_filter(gdk_get_default_root_window(), on_root_event,
                        new x11_grab{code, std::move(on_press)});
  return {};
}

// ---- Wayland: the desktop portal's GlobalShortcuts ----

constexpr const char *portal_name = "org.freedesktop.portal.Desktop";
constexpr const char *portal_path = "/org/freedesktop/portal/desktop";
constexpr const char *shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char *shortcut_id = "search";

void log_portal(const std::string &why) {
  std::fprintf(stderr, "global shortcut %s unavailable: %s\n", search_shortcut_name, why.c_str());
  std::fflush(stderr);
}

struct portal_session {
  GDBusConnection *bus;
  shortcut_handler on_press;
  unsigned requests = 0;
  std::string handle; // the session's object path, once the portal made it
};

// A portal call answers with a Request object whose Response signal carries the outcome.
struct pending_request {
  portal_session *session;
  guint subscription = 0;
  void (*then)(portal_session &, GVariant *results);
};

void on_response(GDBusConnection *bus, const gchar *, const gchar *, const gchar *, const gchar *,
                 GVariant *parameters, gpointer data) {
  auto *pending = static_cast<pending_request *>(data);
  g_dbus_connection_signal_unsubscribe(bus, pending->subscription);
  guint32 response = 2;
  GVariant *results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  if (response == 0)
    pending->then(*pending->session, results);
  else
    log_portal("the desktop portal declined it (response " + std::to_string(response) + ")");
  g_variant_unref(results);
  delete pending;
}

void on_call_done(GObject *bus, GAsyncResult *outcome, gpointer) {
  GError *error = nullptr;
  if (GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), outcome, &error)) {
    g_variant_unref(reply);
    return;
  }
  log_portal(std::string("the desktop portal failed: ") + error->message);
  g_error_free(error);
}

// Calls `method` with the arguments `make(token)` makes; `then` gets the response's results.
void portal_request(portal_session &session, const char *method,
                    GVariant *(*make)(portal_session &, const char *token),
                    void (*then)(portal_session &, GVariant *)) {
  const std::string token = "nuonuo_meme_" + std::to_string(++session.requests);
  // The request's path is known in advance: subscribed before the call, no response is missed.
  std::string sender = g_dbus_connection_get_unique_name(session.bus) + 1;
  for (char &c : sender)
    c = c == '.' ? '_' : c;
  const std::string request_path = std::string(portal_path) + "/request/" + sender + "/" + token;
  auto *pending = new pending_request{&session, 0, then};
  pending->subscription = g_dbus_connection_signal_subscribe(
      session.bus, portal_name, "org.freedesktop.portal.Request", "Response", request_path.c_str(),
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, pending, nullptr);
  g_dbus_connection_call(session.bus, portal_name, portal_path, shortcuts_interface, method,
                         make(session, token.c_str()), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_call_done, nullptr);
}

void on_activated(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *,
                  GVariant *parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")))
    return;
  auto &session = *static_cast<portal_session *>(data);
  const gchar *handle = nullptr;
  const gchar *id = nullptr;
  g_variant_get_child(parameters, 0, "&o", &handle);
  g_variant_get_child(parameters, 1, "&s", &id);
  if (handle != nullptr && id != nullptr && session.handle == handle &&
      shortcut_id == std::string(id))
    session.on_press(GDK_CURRENT_TIME);
}

void bind_shortcut(portal_session &session, GVariant *results) {
  GVariant *handle = g_variant_lookup_value(results, "session_handle", nullptr);
  if (handle == nullptr) {
    log_portal("the desktop portal made no session");
    return;
  }
  session.handle = g_variant_get_string(handle, nullptr);
  g_variant_unref(handle);
  g_dbus_connection_signal_subscribe(session.bus, portal_name, shortcuts_interface, "Activated",
                                     portal_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_activated,
                                     &session, nullptr);
  portal_request(
      session, "BindShortcuts",
      [](portal_session &bound, const char *token) {
        GVariantBuilder shortcuts, properties, options;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string("打开搜索"));
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                              g_variant_new_string("CTRL+ALT+m"));
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut_id, &properties);
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token));
        return g_variant_new("(oa(sa{sv})sa{sv})", bound.handle.c_str(), &shortcuts, "", &options);
      },
      [](portal_session &, GVariant *) {});
}

result<void> ask_the_portal(shortcut_handler on_press) {
  GError *error = nullptr;
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::string why = std::string("no session bus: ") + error->message;
    g_error_free(error);
    return fail(why);
  }
  GVariant *version = g_dbus_connection_call_sync(
      bus, portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", shortcuts_interface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  if (version == nullptr) {
    std::string why =
        std::string("the desktop portal offers no global shortcuts: ") + error->message;
    g_error_free(error);
    g_object_unref(bus);
    return fail(why);
  }
  g_variant_unref(version);
  // Kept for the life of the process, as the portal's session is.
  auto *session = new portal_session{bus, std::move(on_press)};
  portal_request(
      *session, "CreateSession",
      [](portal_session &, const char *token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token));
        g_variant_builder_add(&options, "{sv}", "session_handle_token",
                              g_variant_new_string("nuonuo_meme"));
        return g_variant_new("(a{sv})", &options);
      },
      bind_shortcut);
  return {};
}

} // namespace

result<void> take_global_shortcut(shortcut_handler on_press) {
  GdkDisplay *display = gdk_display_get_default();
  if (display == nullptr)
    return fail("no display");
  if (GDK_IS_X11_DISPLAY(display))
    return grab_on_x11(display, std::move(on_press));
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display))
    return ask_the_portal(std::move(on_press));
#endif
  return fail("this display offers no global keys");
}

} // namespace meme::host
