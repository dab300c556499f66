/*
 * Hands out the indices below count from one shared atomic counter, so a thread with quick items
 * takes more of them. The hooks run on the calling thread alone. Helpers are joined before the
 * return because they use this call's locals by reference.
 */
#include "core/parallel_for.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace meme {

bool parallel_for(std::size_t count, unsigned threads, const std::function<void(std::size_t)> &work,
                  const parallel_hooks &hooks) {
  std::atomic<std::size_t> next{0}, finished{0};
  std::atomic<bool> halt{false};
  const auto work_next = [&] {
    const std::size_t k = next++;
    if (k >= count)
      return false;
    try {
      work(k);
    } catch (const std::exception &) {
    }
    // Items that threw count as finished too.
    ++finished;
    return true;
  };
  std::vector<std::thread> helpers;
  const auto helpers_count =
      static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count));
  // Starts at 1 because the caller is a worker itself: 4 threads and 2 items make one helper.
  for (unsigned t = 1; t < helpers_count; ++t)
    helpers.emplace_back([&] {
      while (!halt && work_next()) {
      }
    });
  bool was_stopped = false;
  while (!(was_stopped = hooks.stopped && hooks.stopped()) && work_next())
    if (hooks.step)
      hooks.step(finished);
  halt = true;
  for (auto &helper : helpers)
    helper.join();
  return !was_stopped;
}

} // namespace meme
