#pragma once

#include "bridge/reply.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace meme {

// A part's text with the number of its reply put first in its opening JSON line: "[count" becomes
// "[number,count". The page asks for the next part under that number; 0 marks the last part.
[[nodiscard]] std::string numbered_part(std::string_view part, std::uint64_t number);

// The error for a request of a part when no reply is in progress under that number: it was never
// opened, or its last part has been taken.
[[nodiscard]] std::string not_in_progress_text(std::uint64_t number);

// Replies that reach the page in parts: the first part answers the command's request, each later
// one answers a request {"more": number}, in the order both come. A part that nobody asked for yet
// waits here, and so does a request that comes before its part. Thread-safe; handlers are called
// outside the lock.
class reply_parts {
public:
  // A page that stops asking leaves its reply here: the oldest beyond this many is dropped.
  static constexpr std::size_t max_open = 8;

  // The number of a new reply whose parts follow.
  [[nodiscard]] std::uint64_t open();

  // The next part of a reply, answered to its request; after `last` the reply is closed. An error
  // reply is always last.
  void add(std::uint64_t number, reply part, bool last);

  // Answers `done` with the next part of a reply, now or when it comes.
  void take(std::uint64_t number, reply_handler done);

private:
  struct in_progress {
    std::deque<reply> parts;
    std::deque<reply_handler> waiting;
    bool closed = false;
  };

  std::mutex m_mutex;
  std::map<std::uint64_t, in_progress> m_open;
  std::uint64_t m_last = 0;
};

} // namespace meme
