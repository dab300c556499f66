#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace meme {

// A command's body as the bridge sees it: JSON arguments in, the JSON text of the result out.
using command_body = std::function<result<std::string>(const nlohmann::json &args, app_handle &)>;

struct command {
  std::string_view name;
  command_body run;
};

[[nodiscard]] std::span<const command> command_table();

// Exact, byte-for-byte match; nullptr for an unknown name.
[[nodiscard]] const command *find_command(std::string_view name);

} // namespace meme
