#include "bridge/arguments.hpp"

#include <nlohmann/json.hpp>

namespace meme {
namespace {

const nlohmann::json &required(const nlohmann::json &args, std::string_view key) {
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end())
      return *it;
  }
  throw bad_argument(key, "missing required key " + std::string(key));
}

std::string invalid_type(const nlohmann::json &value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

} // namespace

std::string bad_argument_text(std::string_view command, const bad_argument &e) {
  return "invalid args `" + e.key() + "` for command `" + std::string(command) + "`: " + e.what();
}

template <> std::string arg<std::string>(const nlohmann::json &args, std::string_view key) {
  const auto &value = required(args, key);
  if (!value.is_string())
    throw bad_argument(key, invalid_type(value, "a string"));
  return value.get<std::string>();
}

template <> bool arg<bool>(const nlohmann::json &args, std::string_view key) {
  const auto &value = required(args, key);
  if (!value.is_boolean())
    throw bad_argument(key, invalid_type(value, "a boolean"));
  return value.get<bool>();
}

template <>
std::vector<std::string> arg<std::vector<std::string>>(const nlohmann::json &args,
                                                       std::string_view key) {
  const auto &value = required(args, key);
  if (!value.is_array())
    throw bad_argument(key, invalid_type(value, "a sequence of strings"));
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const auto &item : value) {
    if (!item.is_string())
      throw bad_argument(key, invalid_type(item, "a string in the sequence"));
    list.push_back(item.get<std::string>());
  }
  return list;
}

template <>
std::optional<std::string> arg<std::optional<std::string>>(const nlohmann::json &args,
                                                           std::string_view key) {
  const auto &value = required(args, key);
  if (value.is_null())
    return std::nullopt;
  if (!value.is_string())
    throw bad_argument(key, invalid_type(value, "a string or null"));
  return value.get<std::string>();
}

template <>
std::vector<std::optional<std::string>>
arg<std::vector<std::optional<std::string>>>(const nlohmann::json &args, std::string_view key) {
  const auto &value = required(args, key);
  if (!value.is_array())
    throw bad_argument(key, invalid_type(value, "a sequence of strings or nulls"));
  std::vector<std::optional<std::string>> list;
  list.reserve(value.size());
  for (const auto &item : value) {
    if (item.is_null())
      list.emplace_back();
    else if (item.is_string())
      list.emplace_back(item.get<std::string>());
    else
      throw bad_argument(key, invalid_type(item, "a string or null in the sequence"));
  }
  return list;
}

template <>
std::vector<rename_request> arg<std::vector<rename_request>>(const nlohmann::json &args,
                                                             std::string_view key) {
  const auto &value = required(args, key);
  if (!value.is_array())
    throw bad_argument(key, invalid_type(value, "a sequence of renames"));
  std::vector<rename_request> list;
  list.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto &item = value[i];
    // Named only when it is wrong: a batch of thousands spends nothing on the names.
    const auto at = [&] { return std::string(key) + "[" + std::to_string(i) + "]"; };
    if (!item.is_object())
      throw bad_argument(at(), invalid_type(item, "a rename"));
    try {
      auto file_path = arg<std::string>(item, "filePath");
      auto tags = arg<std::vector<std::string>>(item, "tags");
      list.push_back({std::move(file_path), std::move(tags)});
    } catch (const bad_argument &e) {
      throw bad_argument(at() + "." + e.key(), e.what());
    }
  }
  return list;
}

} // namespace meme
