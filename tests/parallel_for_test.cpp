/*
 * Checks that parallel_for runs its items once at several thread counts, and answers true at the
 * end of a run even when items threw, but false when its stop callback cut it short.
 */
#include "core/parallel_for.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

using namespace meme;

namespace {

TEST(ParallelFor, RunsEachItemOnceWhateverTheThreads) {
  for (const unsigned threads : {0u, 1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    std::vector<std::atomic<int>> runs(50);
    std::size_t last_told = 0;
    EXPECT_TRUE(parallel_for(runs.size(), threads, [&](std::size_t k) { ++runs[k]; },
                             {{}, [&](std::size_t finished) { last_told = finished; }}));
    for (const auto &r : runs)
      EXPECT_EQ(r.load(), 1);
    EXPECT_LE(last_told, runs.size());
  }
}

TEST(ParallelFor, AnItemThatThrowsIsLeftOutAndTheOthersRun) {
  std::atomic<int> ran{0};
  EXPECT_TRUE(parallel_for(20, 4, [&](std::size_t k) {
    if (k % 5 == 0)
      throw std::bad_alloc();
    ++ran;
  }));
  // Items 0, 5, 10 and 15 throw before the increment, which leaves 20 - 4 = 16.
  EXPECT_EQ(ran.load(), 16);
}

TEST(ParallelFor, StoppedBeginsNoItemMoreAndAnswersFalse) {
  std::atomic<int> ran{0};
  int asked = 0;
  // asked++ >= 3 is false for 0, 1 and 2 and true at the fourth question, so three items run.
  EXPECT_FALSE(
      parallel_for(1000, 1, [&](std::size_t) { ++ran; }, {[&] { return asked++ >= 3; }, {}}));
  EXPECT_EQ(ran.load(), 3);
}

TEST(ParallelFor, NothingToDoIsDone) {
  EXPECT_TRUE(parallel_for(0, 4, [](std::size_t) { FAIL(); }));
}

} // namespace
