#pragma once

#include "commands/app_handle.hpp"
#include "bridge/worker_pool.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace meme {

// What a command answers: the JSON text of its result, or its one error text.
struct reply {
  bool ok = false;
  std::string body;
};

using reply_handler = std::function<void(reply)>;

// The text a page sees for a name that is not in the command table.
[[nodiscard]] std::string unknown_command_text(std::string_view name);

// Matches command names and starts each command as its own task; never waits for one.
class dispatcher {
public:
  dispatcher(app_handle &app, worker_pool &pool) : m_app(app), m_pool(pool) {}

  // False, with nothing started, when the name is unknown. Otherwise the command runs on a
  // worker and `done` is called there with its reply; an exception becomes an error reply.
  bool dispatch(std::string_view name, nlohmann::json args, reply_handler done);

  // One request as the page sends it, {"cmd": name, "args": {...}}. Unknown names and malformed
  // requests are answered through `done` too, on the calling thread.
  void dispatch_request(std::string_view request_json, reply_handler done);

private:
  app_handle &m_app;
  worker_pool &m_pool;
};

} // namespace meme
