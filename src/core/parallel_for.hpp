#pragma once

#include <cstddef>
#include <functional>

namespace meme {

// What the calling thread is asked between items, while it works along with the others.
struct parallel_hooks {
  std::function<bool()> stopped;                  // true: no item more is begun
  std::function<void(std::size_t finished)> step; // after each of its items: how many are done
};

// Runs work(0) to work(count - 1) on `threads` threads, the calling one among them. An item whose
// work throws (out of memory) is left out: a thread must not end the process. Answers false when
// stopped; the items not begun by then are left.
bool parallel_for(std::size_t count, unsigned threads, const std::function<void(std::size_t)> &work,
                  const parallel_hooks &hooks = {});

} // namespace meme
