#pragma once

#include <string_view>

namespace meme {

// How this host writes paths. On Linux a backslash is an ordinary file-name character; the
// Windows host sets '\\' as the separator and accepts both.
inline constexpr char path_separator = '/';

[[nodiscard]] constexpr bool is_path_separator(char c) {
  return c == '/';
}

// Whether a path already ends in a separator, so that no other is added before a file name.
[[nodiscard]] constexpr bool ends_with_separator(std::string_view path) {
  return !path.empty() && is_path_separator(path.back());
}

} // namespace meme
