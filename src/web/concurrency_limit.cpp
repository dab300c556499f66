/*
 * Gives out a bounded number of places in order of arrival: a turn takes a ticket, sleeps until it
 * is next and a place is free, and gives the place back when destroyed, with one mutex guarding
 * the counters.
 */
#include "web/concurrency_limit.hpp"

#include <algorithm>

namespace meme {

concurrency_limit::concurrency_limit(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1)) {}

concurrency_limit::turn::turn(concurrency_limit &limit) : m_limit(limit) {
  std::unique_lock lock(limit.m_mutex);
  const std::size_t ticket = limit.m_next_ticket++;
  limit.m_free.wait(
      lock, [&] { return ticket == limit.m_serving && limit.m_holding < limit.m_capacity; });
  ++limit.m_serving;
  ++limit.m_holding;
  limit.m_most = std::max(limit.m_most, limit.m_holding);
  // the next in line may find a free place too
  limit.m_free.notify_all();
}

concurrency_limit::turn::~turn() {
  {
    std::lock_guard lock(m_limit.m_mutex);
    --m_limit.m_holding;
  }
  // All are woken because only the waiter whose ticket is next can go on, and notify_one might
  // wake another.
  m_limit.m_free.notify_all();
}

std::size_t concurrency_limit::most_at_once() const {
  std::lock_guard lock(m_mutex);
  return m_most;
}

} // namespace meme
