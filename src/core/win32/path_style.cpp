#include "core/path_style.hpp"

namespace meme {

const char path_separator = '\\';

bool is_path_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_absolute_path(std::string_view path) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && is_path_separator(path[2]))
    return true;
  // A UNC share or a device path.
  return path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1]);
}

} // namespace meme
