#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace meme {

// At most `capacity` holders at once; the others wait their turn in the order they came. It
// remembers how many held it at once at most, so that a test can see the bound kept.
class concurrency_limit {
public:
  explicit concurrency_limit(std::size_t capacity);
  concurrency_limit(const concurrency_limit &) = delete;
  concurrency_limit &operator=(const concurrency_limit &) = delete;

  // A turn, given back when the object goes.
  class turn {
  public:
    explicit turn(concurrency_limit &limit);
    ~turn();
    turn(const turn &) = delete;
    turn &operator=(const turn &) = delete;

  private:
    concurrency_limit &m_limit;
  };

  [[nodiscard]] std::size_t capacity() const { return m_capacity; }
  [[nodiscard]] std::size_t most_at_once() const;

private:
  const std::size_t m_capacity;
  mutable std::mutex m_mutex;
  std::condition_variable m_free;
  std::size_t m_holding = 0;
  std::size_t m_most = 0;
  // Tickets keep the order of arrival: a waiter cannot be passed over forever.
  std::size_t m_next_ticket = 0;
  std::size_t m_serving = 0;
};

} // namespace meme
