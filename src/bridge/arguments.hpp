#pragma once

#include "commands/rename_batch.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace meme {

// Thrown while decoding a command's arguments; the dispatcher names the command in the reply.
class bad_argument : public std::runtime_error {
public:
  bad_argument(std::string_view key, const std::string &reason)
      : std::runtime_error(reason), m_key(key) {}
  [[nodiscard]] const std::string &key() const { return m_key; }

private:
  std::string m_key;
};

[[nodiscard]] std::string bad_argument_text(std::string_view command, const bad_argument &e);

template <typename T> [[nodiscard]] T arg(const nlohmann::json &args, std::string_view key);

template <>
[[nodiscard]] std::string arg<std::string>(const nlohmann::json &args, std::string_view key);
template <> [[nodiscard]] bool arg<bool>(const nlohmann::json &args, std::string_view key);
template <>
[[nodiscard]] std::vector<std::string> arg<std::vector<std::string>>(const nlohmann::json &args,
                                                                     std::string_view key);

// A string, or null for none.
template <>
[[nodiscard]] std::optional<std::string> arg<std::optional<std::string>>(const nlohmann::json &args,
                                                                         std::string_view key);

// A sequence of strings and nulls.
template <>
[[nodiscard]] std::vector<std::optional<std::string>>
arg<std::vector<std::optional<std::string>>>(const nlohmann::json &args, std::string_view key);

// A list of {filePath, tags}; a bad entry names itself ("renames[2].tags").
template <>
[[nodiscard]] std::vector<rename_request>
arg<std::vector<rename_request>>(const nlohmann::json &args, std::string_view key);

} // namespace meme
