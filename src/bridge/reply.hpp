#pragma once

#include <functional>
#include <string>

namespace meme {

// What a command answers: the JSON text of its result, or its one error text.
struct reply {
  bool ok = false;
  std::string body;
};

using reply_handler = std::function<void(reply)>;

// Takes a reply's parts in order as a command writes them, each handed over; `last` on the final
// one.
using part_sink = std::function<void(std::string part, bool last)>;

} // namespace meme
