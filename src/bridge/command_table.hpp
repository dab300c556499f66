#pragma once

#include "bridge/reply.hpp"
#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace meme {

// A command's body as the bridge sees it: JSON arguments in, the JSON text of the result out.
using command_body = std::function<result<std::string>(const nlohmann::json &args, app_handle &)>;

// The same for a command whose reply may also reach the page in parts, each in a text of its own.
using parted_command_body =
    std::function<result<void>(const nlohmann::json &args, app_handle &, const part_sink &)>;

struct command {
  std::string_view name;
  command_body run; // what the page gets when it asks for the whole reply
  parted_command_body run_in_parts = {};
  // The result as plain JSON, where the page's reply encodes it otherwise (scan_folder).
  command_body run_plain = {};
};

[[nodiscard]] std::span<const command> command_table();

// Exact, byte-for-byte match; nullptr for an unknown name.
[[nodiscard]] const command *find_command(std::string_view name);

} // namespace meme
