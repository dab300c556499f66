#pragma once

#include "bridge/reply.hpp"
#include "bridge/reply_parts.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/app_handle.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace meme {

struct command;

// The text a page sees for a name that is not in the command table.
[[nodiscard]] std::string unknown_command_text(std::string_view name);

// Matches command names and starts each command as its own task; never waits for one.
class dispatcher {
public:
  dispatcher(app_handle &app, worker_pool &pool) : m_app(app), m_pool(pool) {}
  // Ends the work that commands left running in the background, which sends to the app: it
  // ends before the app does.
  ~dispatcher();
  dispatcher(const dispatcher &) = delete;
  dispatcher &operator=(const dispatcher &) = delete;

  // False, with nothing started, when the name is unknown. Otherwise the command runs on a
  // worker and `done` is called there with its result as plain JSON (a scan's records, not the
  // page's listing); an exception becomes an error reply.
  bool dispatch(std::string_view name, nlohmann::json args, reply_handler done);

  // One request as the page sends it, answered through `done` (on the calling thread for unknown
  // names and malformed requests):
  //   {"cmd": name, "args": {...}}                 the command's whole reply;
  //   {"cmd": name, "args": {...}, "parts": true}  its first part, for a command that answers in
  //                                                parts (the others answer whole);
  //   {"more": number}                             the next part of that reply.
  void dispatch_request(std::string_view request_json, reply_handler done);

private:
  void dispatch_whole(const command &cmd, nlohmann::json args, reply_handler done,
                      bool plain = false);
  void dispatch_in_parts(const command &cmd, nlohmann::json args, reply_handler done);

  app_handle &m_app;
  worker_pool &m_pool;
  // Shared with running tasks: the pool may finish one after the dispatcher is gone.
  std::shared_ptr<reply_parts> m_parts = std::make_shared<reply_parts>();
};

} // namespace meme
