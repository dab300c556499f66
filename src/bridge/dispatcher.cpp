#include "bridge/dispatcher.hpp"

#include "bridge/arguments.hpp"
#include "bridge/command_table.hpp"

#include <exception>

namespace meme {

std::string unknown_command_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

bool dispatcher::dispatch(std::string_view name, nlohmann::json args, reply_handler done) {
  const command *cmd = find_command(name);
  if (cmd == nullptr)
    return false;
  m_pool.submit([cmd, args = std::move(args), done = std::move(done), &app = m_app] {
    reply answer;
    // Exceptions stop here: a fault in one command never takes the window down.
    try {
      auto outcome = cmd->run(args, app);
      answer = outcome ? reply{true, std::move(outcome).value()} : reply{false, outcome.error()};
    } catch (const bad_argument &e) {
      answer = {false, bad_argument_text(cmd->name, e)};
    } catch (const std::exception &e) {
      answer = {false, "command " + std::string(cmd->name) + " failed: " + e.what()};
    } catch (...) {
      answer = {false, "command " + std::string(cmd->name) + " failed"};
    }
    done(std::move(answer));
  });
  return true;
}

void dispatcher::dispatch_request(std::string_view request_json, reply_handler done) {
  auto request = nlohmann::json::parse(request_json, nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
      !request["cmd"].is_string()) {
    done({false, "malformed command request"});
    return;
  }
  const std::string name = request["cmd"].get<std::string>();
  nlohmann::json args =
      request.contains("args") ? std::move(request["args"]) : nlohmann::json::object();
  if (!dispatch(name, std::move(args), done))
    done({false, unknown_command_text(name)});
}

} // namespace meme
