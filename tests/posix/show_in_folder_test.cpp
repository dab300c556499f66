// The file manager asked over D-Bus, against a stand-in FileManager1 on a private bus.
#include "host/gtk/show_in_folder.hpp"

#include "core/native_path.hpp"
#include "temp_dir.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace meme;
using meme::testing_support::temp_dir;

namespace {

// A dbus-daemon of the test's own, ended with it.
class private_bus {
public:
  // Reads up to the newline behind the printed address, which blocks until the daemon has
  // announced itself, so connect() has an address to use once this returns. With --nofork the
  // daemon stays in the process that was started.
  private_bus() {
    const char *argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
    int out = -1;
    GError *error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char **>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                  nullptr, nullptr, &m_pid, nullptr, &out, nullptr, &error))
      throw std::runtime_error(error->message);
    char c = 0;
    while (::read(out, &c, 1) == 1 && c != '\n')
      m_address += c;
    ::close(out);
  }
  ~private_bus() {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  // Opens a new connection for each call, owned by the caller, instead of sharing one. The result
  // is null on failure, with the reason dropped.
  [[nodiscard]] GDBusConnection *connect() const {
    return g_dbus_connection_new_for_address_sync(
        m_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }

private:
  GPid m_pid = 0;
  std::string m_address;
};

// The two arguments must agree with the "(as&s)" format the handler unpacks.
constexpr const char *file_manager_interface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// Owns org.freedesktop.FileManager1 on the bus and keeps the URIs each ShowItems names.
class stand_in_file_manager {
public:
  // Returns only when the object is registered and the name has been requested, so a client made
  // afterwards does not call too early.
  explicit stand_in_file_manager(const private_bus &bus) {
    std::promise<void> ready;
    auto started = ready.get_future();
    m_thread = std::thread([this, &bus, &ready] {
      // GDBus delivers calls to the context that is the thread's default at registration, so this
      // has to come before the object is registered.
      g_main_context_push_thread_default(m_context);
      GDBusConnection *connection = bus.connect();
      GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(file_manager_interface, nullptr);
      // A lambda without captures can serve as a C callback; the object itself arrives through the
      // data pointer given at registration.
      static const GDBusInterfaceVTable vtable = {
          [](GDBusConnection *, const char *, const char *, const char *, const char *,
             GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data) {
            auto *self = static_cast<stand_in_file_manager *>(data);
            GVariantIter *uris = nullptr;
            const char *startup = nullptr;
            // "as" allocates an iterator that has to be freed, while "&s" only borrows text from
            // the parameters, hence the copies into m_shown.
            g_variant_get(parameters, "(as&s)", &uris, &startup);
            const char *uri = nullptr;
            // The handler runs on the server thread while shown() is called from the test's. The
            // URIs are stored before the reply goes out, so a caller that has its answer will find
            // them.
            std::lock_guard lock(self->m_mutex);
            while (g_variant_iter_next(uris, "&s", &uri))
              self->m_shown.emplace_back(uri);
            g_variant_iter_free(uris);
            g_dbus_method_invocation_return_value(invocation, nullptr);
          },
          nullptr,
          nullptr,
          {}};
      g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                        node->interfaces[0], &vtable, this, nullptr, nullptr);
      GVariant *owned = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr,
          G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (owned)
        g_variant_unref(owned);
      ready.set_value();
      // Sleeps until there is something to dispatch and looks at m_stop again after each round.
      while (!m_stop)
        g_main_context_iteration(m_context, TRUE);
      g_dbus_node_info_unref(node);
      g_object_unref(connection);
      g_main_context_pop_thread_default(m_context);
    });
    started.wait();
  }
  ~stand_in_file_manager() {
    // The flag must be set before the wake-up; the other way round the loop could wake, see false
    // and sleep again for good. The context is released after the join, when the thread no longer
    // uses it.
    m_stop = true;
    g_main_context_wakeup(m_context);
    m_thread.join();
    g_main_context_unref(m_context);
  }
  // Hands out a copy, so the caller needs no lock to read it.
  std::vector<std::string> shown() {
    std::lock_guard lock(m_mutex);
    return m_shown;
  }

private:
  GMainContext *m_context = g_main_context_new();
  std::atomic<bool> m_stop = false;
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<std::string> m_shown;
};

TEST(ShowInFileManager, TheFileManagerIsAskedToShowThePictureSelected) {
  private_bus bus;
  // Declared after the bus and so destroyed before it: the server thread ends while the daemon is
  // still running.
  stand_in_file_manager file_manager(bus);
  temp_dir dir;
  const std::string path = path_to_utf8(dir.path() / path_from_utf8("猫 #1.png"));
  GDBusConnection *client = bus.connect();
  ASSERT_NE(client, nullptr);
  auto shown = host::show_items_on_bus(client, path);
  // Released before the ASSERT, which would leave the test and skip it on failure.
  g_object_unref(client);
  ASSERT_TRUE(shown) << shown.error();
  char *uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  EXPECT_EQ(file_manager.shown(), std::vector<std::string>{uri});
  g_free(uri);
}

TEST(ShowInFileManager, ABusWithoutAFileManagerFailsWithItsText) {
  private_bus bus;
  GDBusConnection *client = bus.connect();
  ASSERT_NE(client, nullptr);
  auto shown = host::show_items_on_bus(client, "/tmp/a.png");
  g_object_unref(client);
  ASSERT_FALSE(shown);
  // Looks for the service name alone, as the rest of the wording comes from the bus.
  EXPECT_NE(shown.error().message.find("org.freedesktop.FileManager1"), std::string::npos)
      << shown.error();
}

} // namespace
