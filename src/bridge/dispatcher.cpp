#include "bridge/dispatcher.hpp"

#include "bridge/arguments.hpp"
#include "bridge/command_table.hpp"
#include "commands/picture_words.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace meme {

dispatcher::~dispatcher() {
  stop_reading_words();
}

namespace {

// Runs a command's body; exceptions stop here: a fault in one command never takes the window down.
template <typename Body> reply guarded(const command &cmd, Body &&body) {
  try {
    return body();
  } catch (const bad_argument &e) {
    return {false, bad_argument_text(cmd.name, e)};
  } catch (const std::exception &e) {
    return {false, "command " + std::string(cmd.name) + " failed: " + e.what()};
  } catch (...) {
    return {false, "command " + std::string(cmd.name) + " failed"};
  }
}

// Hands a reply over. When that throws (no memory left to post it), a short error is tried
// instead, so the page's promise still settles; the worker carries on either way.
void deliver(const reply_handler &done, reply r, const command &cmd) noexcept {
  try {
    done(std::move(r));
    return;
  } catch (...) {
  }
  try {
    done({false, "command " + std::string(cmd.name) + " failed"});
  } catch (...) {
  }
}

template <typename T> reply reply_of(result<T> outcome) {
  if (!outcome)
    return {false, std::move(outcome).error().message};
  if constexpr (std::is_void_v<T>)
    return {true, {}};
  else
    return {true, std::move(outcome).value()};
}

} // namespace

std::string unknown_command_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

bool dispatcher::dispatch(std::string_view name, nlohmann::json args, reply_handler done) {
  const command *cmd = find_command(name);
  if (cmd == nullptr)
    return false;
  dispatch_whole(*cmd, std::move(args), std::move(done), true);
  return true;
}

void dispatcher::dispatch_whole(const command &cmd, nlohmann::json args, reply_handler done,
                                bool plain) {
  const command_body &body = plain && cmd.run_plain ? cmd.run_plain : cmd.run;
  m_pool.submit([&cmd, &body, args = std::move(args), done = std::move(done), &app = m_app] {
    deliver(done, guarded(cmd, [&] { return reply_of(body(args, app)); }), cmd);
  });
}

void dispatcher::dispatch_in_parts(const command &cmd, nlohmann::json args, reply_handler done) {
  m_pool.submit(
      [&cmd, &app = m_app, parts = m_parts, args = std::move(args), done = std::move(done)] {
        // The first part answers the request itself; a number is taken only when a second follows.
        bool answered = false;
        std::uint64_t number = 0;
        const part_sink sink = [&](std::string_view part, bool last) {
          if (!answered) {
            number = last ? 0 : parts->open();
            done({true, numbered_part(part, number)});
            answered = true; // not before: a first part that was not handed over is answered below
          } else {
            parts->add(number, {true, numbered_part(part, last ? 0 : number)}, last);
          }
        };
        reply outcome = guarded(cmd, [&] { return reply_of(cmd.run_in_parts(args, app, sink)); });
        if (outcome.ok)
          return;
        if (!answered) {
          deliver(done, std::move(outcome), cmd);
          return;
        }
        try {
          parts->add(number, std::move(outcome), true);
        } catch (...) {
          // No memory for the error part: the page's next request finds the reply gone.
        }
      });
}

void dispatcher::dispatch_request(std::string_view request_json, reply_handler done) {
  auto request = nlohmann::json::parse(request_json, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    done({false, "malformed command request"});
    return;
  }
  if (const auto more = request.find("more"); more != request.end()) {
    if (!more->is_number_unsigned()) {
      done({false, "malformed command request"});
      return;
    }
    m_parts->take(more->get<std::uint64_t>(), std::move(done));
    return;
  }
  if (!request.contains("cmd") || !request["cmd"].is_string()) {
    done({false, "malformed command request"});
    return;
  }
  const std::string name = request["cmd"].get<std::string>();
  nlohmann::json args =
      request.contains("args") ? std::move(request["args"]) : nlohmann::json::object();
  const auto parts = request.find("parts");
  const bool in_parts = parts != request.end() && parts->is_boolean() && parts->get<bool>();
  const command *cmd = find_command(name);
  if (cmd == nullptr)
    done({false, unknown_command_text(name)});
  else if (in_parts && cmd->run_in_parts)
    dispatch_in_parts(*cmd, std::move(args), std::move(done));
  else
    dispatch_whole(*cmd, std::move(args), std::move(done));
}

} // namespace meme
