// The one instance where there is no session bus: the lock and the socket in the runtime folder.

#include "host/gtk/single_instance.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace meme::host;

// The first instance, on a thread of its own with its own main context, as the window's is.
class first_instance {
public:
  explicit first_instance(const instance_place &place) {
    std::promise<bool> claimed;
    auto ready = claimed.get_future();
    m_thread = std::thread([this, place, &claimed] {
      GMainContext *context = g_main_context_new();
      g_main_context_push_thread_default(context);
      m_loop = g_main_loop_new(context, FALSE);
      m_context = context;
      auto owner = claim_single_instance(place, [this] { ++activations; });
      claimed.set_value(owner && owner.value() != nullptr);
      g_main_loop_run(m_loop);
      if (owner && owner.value())
        owner.value()->release();
      g_main_loop_unref(m_loop);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    owns = ready.get();
  }
  ~first_instance() {
    // asked from inside the loop: a quit before it runs would be lost
    g_main_context_invoke(
        m_context,
        +[](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop *>(loop));
          return G_SOURCE_REMOVE;
        },
        m_loop);
    m_thread.join();
  }

  bool owns = false;
  std::atomic<int> activations{0};

private:
  std::thread m_thread;
  GMainLoop *m_loop = nullptr;
  GMainContext *m_context = nullptr;
};

// A runtime folder of the test's own, with a short path: a socket's may hold 107 bytes.
class short_dir {
public:
  short_dir() {
    char name[] = "/tmp/meme-instance-XXXXXX";
    m_path = ::mkdtemp(name);
  }
  ~short_dir() { std::filesystem::remove_all(m_path); }
  [[nodiscard]] instance_place place() const { return {"com.nuonuo.app", false, m_path}; }

private:
  std::filesystem::path m_path;
};

TEST(SingleInstanceSocket, ALaterStartIsHandedToTheRunningOneWhichComesForward) {
  short_dir dir;
  first_instance first(dir.place());
  ASSERT_TRUE(first.owns);
  for (int start = 1; start <= 2; ++start) {
    int heard_here = 0;
    auto later = claim_single_instance(dir.place(), [&] { ++heard_here; });
    ASSERT_TRUE(later) << later.error();
    EXPECT_EQ(later.value(), nullptr);
    EXPECT_EQ(first.activations.load(), start);
    EXPECT_EQ(heard_here, 0);
  }
}

TEST(SingleInstanceSocket, TheSocketOfAProgramThatWasKilledIsTakenOver) {
  short_dir dir;
  const auto place = dir.place();
  std::filesystem::create_directories(place.runtime_dir);
  // bound and closed, never unlinked: what a killed program leaves
  const auto socket_path = place.runtime_dir / "com.nuonuo.app.socket";
  const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ::close(left);
  ASSERT_TRUE(std::filesystem::exists(socket_path));

  auto claimed = claim_single_instance(place, [] {});
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_NE(claimed.value(), nullptr);
}

TEST(SingleInstanceSocket, OnceTheFirstLetsGoTheNextStartBecomesTheProgram) {
  short_dir dir;
  const auto place = dir.place();
  auto first = claim_single_instance(place, [] {});
  ASSERT_TRUE(first && first.value());
  first.value()->release();
  EXPECT_FALSE(std::filesystem::exists(place.runtime_dir / "com.nuonuo.app.socket"));
  auto next = claim_single_instance(place, [] {});
  ASSERT_TRUE(next) << next.error();
  EXPECT_NE(next.value(), nullptr);
}

} // namespace
