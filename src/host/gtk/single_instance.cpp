#include "host/gtk/single_instance.hpp"

#include "core/os_error.hpp"
#include "host/gtk/glib_support.hpp"

#include <gio/gio.h>
#include <glib-unix.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace meme::host {

namespace {

using namespace std::chrono_literals;

// A first instance that is starting or ending leaves the name or the socket unanswered for a
// moment; a later start tries again for this long before it gives up.
constexpr auto claim_patience = 10s;
constexpr auto retry_pause = 50ms;
constexpr int answer_timeout_ms = 5000;

std::string error_text(GError *error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// The bus: GApplication owns the application id's name and hears org.gtk.Application.Activate.
class bus_owner final : public instance_owner {
public:
  bus_owner(g_ptr<GApplication> application, activation_handler on_activate)
      : m_application(std::move(application)), m_on_activate(std::move(on_activate)) {
    g_signal_connect(m_application.get(), "activate", G_CALLBACK(+[](GApplication *, gpointer me) {
                       static_cast<bus_owner *>(me)->m_on_activate();
                     }),
                     this);
  }

  void release() override {
    GDBusConnection *bus = g_application_get_dbus_connection(m_application.get());
    if (bus == nullptr || m_released)
      return;
    m_released = true;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", g_application_get_application_id(m_application.get())), nullptr,
        G_DBUS_CALL_FLAGS_NONE, answer_timeout_ms, nullptr, nullptr);
    if (reply)
      g_variant_unref(reply);
  }

private:
  g_ptr<GApplication> m_application;
  activation_handler m_on_activate;
  bool m_released = false;
};

std::string object_path_of(const std::string &id) {
  std::string path = "/" + id;
  for (char &c : path)
    if (c == '.')
      c = '/';
  return path;
}

enum class outcome { owner, handed_over, try_again };

// GApplication's own activation of a running instance is sent without waiting for an answer, so a
// start against one that is just ending would be lost: this one waits for the answer.
outcome handed_over_on_bus(GApplication *application, const std::string &id) {
  GDBusConnection *bus = g_application_get_dbus_connection(application);
  GVariantBuilder platform_data;
  g_variant_builder_init(&platform_data, G_VARIANT_TYPE("a{sv}"));
  if (const char *startup = std::getenv("DESKTOP_STARTUP_ID"))
    g_variant_builder_add(&platform_data, "{sv}", "desktop-startup-id",
                          g_variant_new_string(startup));
  GVariant *reply = g_dbus_connection_call_sync(
      bus, id.c_str(), object_path_of(id).c_str(), "org.gtk.Application", "Activate",
      g_variant_new("(a{sv})", &platform_data), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      answer_timeout_ms, nullptr, nullptr);
  if (reply == nullptr)
    return outcome::try_again;
  g_variant_unref(reply);
  return outcome::handed_over;
}

result<outcome> claim_on_bus(const instance_place &place, activation_handler &on_activate,
                             std::unique_ptr<instance_owner> &owner) {
  g_ptr<GApplication> application(
      g_application_new(place.application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GError *error = nullptr;
  if (!g_application_register(application.get(), nullptr, &error))
    return fail(error_text(error));
  if (g_application_get_dbus_connection(application.get()) == nullptr)
    return fail("no session bus");
  if (g_application_get_is_remote(application.get()))
    return handed_over_on_bus(application.get(), place.application_id);
  owner = std::make_unique<bus_owner>(std::move(application), std::move(on_activate));
  return outcome::owner;
}

// The socket: whoever holds the lock listens; a later start connects, says so and waits for the
// answer.
class socket_owner final : public instance_owner {
public:
  socket_owner(int lock, int listener, std::filesystem::path socket, activation_handler handler)
      : m_lock(lock), m_listener(listener), m_socket(std::move(socket)),
        m_on_activate(std::move(handler)) {
    m_source = g_unix_fd_source_new(m_listener, G_IO_IN);
    g_source_set_callback(m_source, G_SOURCE_FUNC(+[](int, GIOCondition, gpointer me) -> gboolean {
                            static_cast<socket_owner *>(me)->answer();
                            return G_SOURCE_CONTINUE;
                          }),
                          this, nullptr);
    g_source_attach(m_source, g_main_context_get_thread_default());
  }

  ~socket_owner() override { release(); }

  void release() override {
    if (m_source) {
      g_source_destroy(m_source);
      g_source_unref(m_source);
      m_source = nullptr;
    }
    if (m_listener >= 0) {
      ::unlink(m_socket.c_str());
      ::close(m_listener);
      m_listener = -1;
    }
    if (m_lock >= 0) {
      ::close(m_lock); // and with it the lock
      m_lock = -1;
    }
  }

private:
  void answer() {
    const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
      return;
    timeval limit{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char said[16] = {};
    const auto got = ::recv(peer, said, sizeof said - 1, 0);
    if (got > 0 && std::strncmp(said, "activate\n", 9) == 0) {
      m_on_activate();
      (void)!::send(peer, "ok\n", 3, MSG_NOSIGNAL);
    }
    ::close(peer);
  }

  int m_lock;
  int m_listener;
  std::filesystem::path m_socket;
  activation_handler m_on_activate;
  GSource *m_source = nullptr;
};

result<sockaddr_un> socket_address(const std::filesystem::path &socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket.string();
  if (path.size() >= sizeof address.sun_path)
    return fail("the runtime folder's path is too long for a socket: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

outcome handed_over_on_socket(const sockaddr_un &address) {
  const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (peer < 0)
    return outcome::try_again;
  outcome done = outcome::try_again;
  if (::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
      ::send(peer, "activate\n", 9, MSG_NOSIGNAL) == 9) {
    pollfd wait{peer, POLLIN, 0};
    char answer[4] = {};
    if (::poll(&wait, 1, answer_timeout_ms) == 1 && ::recv(peer, answer, 3, 0) == 3 &&
        std::strncmp(answer, "ok\n", 3) == 0)
      done = outcome::handed_over;
  }
  ::close(peer);
  return done;
}

result<outcome> claim_on_socket(const instance_place &place, activation_handler &on_activate,
                                std::unique_ptr<instance_owner> &owner) {
  // Where $XDG_RUNTIME_DIR is unset, GLib answers the cache folder, which may not exist yet.
  std::error_code ignored;
  std::filesystem::create_directories(place.runtime_dir, ignored);
  const auto socket = place.runtime_dir / (place.application_id + ".socket");
  const auto lock_file = place.runtime_dir / (place.application_id + ".lock");
  auto address = socket_address(socket);
  if (!address)
    return failure{address.error()};
  const int lock = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0)
    return fail(os_error(errno));
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return handed_over_on_socket(address.value());
  }
  // The lock is ours: a socket left there is a program's that has ended.
  ::unlink(socket.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<const sockaddr *>(&address.value()),
             sizeof address.value()) != 0 ||
      ::listen(listener, 8) != 0) {
    const int code = errno;
    if (listener >= 0)
      ::close(listener);
    ::close(lock);
    return fail(os_error(code));
  }
  owner = std::make_unique<socket_owner>(lock, listener, socket, std::move(on_activate));
  return outcome::owner;
}

} // namespace

bool session_bus_known() {
  if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return true;
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus");
}

result<std::unique_ptr<instance_owner>> claim_single_instance(const instance_place &place,
                                                              activation_handler on_activate) {
  bool use_bus = place.use_bus;
  const auto deadline = std::chrono::steady_clock::now() + claim_patience;
  for (;;) {
    std::unique_ptr<instance_owner> owner;
    result<outcome> claimed = use_bus ? claim_on_bus(place, on_activate, owner)
                                      : claim_on_socket(place, on_activate, owner);
    if (!claimed && use_bus) {
      // a bus that does not answer: the socket does the same
      use_bus = false;
      continue;
    }
    if (!claimed)
      return failure{claimed.error()};
    if (claimed.value() == outcome::owner)
      return owner;
    if (claimed.value() == outcome::handed_over)
      return std::unique_ptr<instance_owner>{};
    if (std::chrono::steady_clock::now() > deadline)
      return fail("the running instance does not answer");
    std::this_thread::sleep_for(retry_pause);
  }
}

} // namespace meme::host
