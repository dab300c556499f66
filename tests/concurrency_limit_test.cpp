// The limit on work at once: never more holders than its capacity, seen by the work itself.

#include "web/concurrency_limit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace meme;

TEST(ConcurrencyLimit, TheWorkInsideNeverSeesMoreThanTheCapacityAndAllOfItRuns) {
  struct limit_case {
    std::size_t capacity, workers;
  };
  // Capacity below, equal to and above the number of workers; {4, 2} can never fill the limit.
  const limit_case cases[] = {{1, 8}, {2, 9}, {3, 3}, {4, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.capacity) + " of " + std::to_string(c.workers));
    concurrency_limit limit(c.capacity);
    std::atomic<std::size_t> inside{0}, most{0}, done{0};
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < c.workers; ++i)
      workers.emplace_back([&] {
        for (int round = 0; round < 50; ++round) {
          // Held to the end of the round, so the counting below happens while the place is taken.
          const concurrency_limit::turn turn(limit);
          const std::size_t now = ++inside;
          std::size_t seen = most.load();
          // Raises most to now unless another thread got higher; a failed exchange reloads seen,
          // so the loop ends once seen reaches now.
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::yield(); // let the others try to come in meanwhile
          --inside;
          ++done;
        }
      });
    for (auto &worker : workers)
      worker.join();
    EXPECT_EQ(done.load(), c.workers * 50);
    EXPECT_LE(most.load(), c.capacity);
    EXPECT_LE(limit.most_at_once(), c.capacity);
    // Work counts itself only after it has its turn, so the limit's own peak cannot be lower than
    // the one seen here.
    EXPECT_GE(limit.most_at_once(), most.load());
  }
}

TEST(ConcurrencyLimit, AZeroCapacityStillLetsOneIn) {
  concurrency_limit limit(0);
  // Zero is raised to one; otherwise the turn below would wait for ever.
  EXPECT_EQ(limit.capacity(), 1u);
  { const concurrency_limit::turn turn(limit); }
  EXPECT_EQ(limit.most_at_once(), 1u);
}
