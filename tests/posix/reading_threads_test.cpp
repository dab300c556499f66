#include "drawn_sticker.hpp"
#include "words/words_reader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace meme;

namespace {

std::size_t threads_of_this_process() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

} // namespace

// Each engine reads on the thread that calls it: two readers on two workers add only the two
// workers, however many cores the engine's OpenMP would otherwise take.
TEST(ReadingThreads, AnEngineUsesOnlyItsWorkersThread) {
  const media::rgba_image sticker = testing_support::draw_sticker({"我太难了", "Noto Sans CJK SC"});
  const std::size_t before = threads_of_this_process();
  std::size_t most = 0;
  std::atomic<int> reading{0};
  std::atomic<bool> done{false};
  auto worker = [&] {
    words::words_reader reader;
    ++reading;
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(reader.read_image(sticker));
  };
  std::thread a(worker), b(worker);
  while (reading < 2)
    std::this_thread::yield();
  std::thread watcher([&] {
    while (!done) {
      most = std::max(most, threads_of_this_process());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  a.join();
  b.join();
  done = true;
  watcher.join();
  EXPECT_LE(most, before + 3); // the two workers and the watcher
}
