#pragma once

#include <cstddef>
#include <string_view>

namespace meme {

// How this host writes paths. On Linux a backslash is an ordinary file-name character; on
// Windows '\\' is the separator and '/' is accepted too.
extern const char path_separator;

[[nodiscard]] bool is_path_separator(char c);

// Whether a path already ends in a separator, so that no other is added before a file name.
[[nodiscard]] inline bool ends_with_separator(std::string_view path) {
  return !path.empty() && is_path_separator(path.back());
}

// The last component of a path: everything after its last separator.
[[nodiscard]] inline std::string_view last_component(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !is_path_separator(path[start - 1]))
    --start;
  return path.substr(start);
}

// How many leading bytes name a drive or a share rather than a folder ("C:", "\\server\share";
// none on Linux, where the root is the separator itself).
[[nodiscard]] std::size_t root_name_length(std::string_view path);

// Whether a path names its file from a root of this host ("/x"; "C:\x" or "\\server\share").
[[nodiscard]] bool is_absolute_path(std::string_view path);

// The longest file name this host's file systems take, counted as they count: bytes of UTF-8
// on Linux, UTF-16 code units on Windows.
extern const std::size_t longest_file_name;

// A name's length in that unit, and the unit's name for messages ("byte", "UTF-16 unit").
[[nodiscard]] std::size_t file_name_length(std::string_view name);
extern const std::string_view file_name_length_unit;

// The system's code for a name this host's file systems refuse outright, or 0: on Windows a
// character of <>:"|?* or below 32, or a trailing dot or blank (behind "\\?\" a ':' would name
// a stream of another file); nothing on Linux beyond separators and NUL, refused before.
[[nodiscard]] int refused_name_code(std::string_view name);

} // namespace meme
