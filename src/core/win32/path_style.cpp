#include "core/path_style.hpp"

#include "core/file_name.hpp"

#include <winerror.h>

#include <cstddef>

namespace meme {

const char path_separator = '\\';

bool is_path_separator(char c) {
  return c == '\\' || c == '/';
}

namespace {
bool is_drive(std::string_view path) {
  const char c = path.empty() ? '\0' : path[0];
  return path.size() >= 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}
} // namespace

std::size_t root_name_length(std::string_view path) {
  if (is_drive(path))
    return 2;
  if (path.size() < 3 || !is_path_separator(path[0]) || !is_path_separator(path[1]))
    return 0;
  // \\server\share: the server's and the share's names.
  std::size_t i = 2;
  for (int part = 0; part < 2; ++part) {
    while (i < path.size() && is_path_separator(path[i]))
      ++i;
    while (i < path.size() && !is_path_separator(path[i]))
      ++i;
  }
  return i;
}

bool is_absolute_path(std::string_view path) {
  if (is_drive(path) && path.size() >= 3 && is_path_separator(path[2]))
    return true;
  // A UNC share or a device path.
  return path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1]);
}

const std::size_t longest_file_name = 255;
const std::string_view file_name_length_unit = "UTF-16 unit";

std::size_t file_name_length(std::string_view name) {
  return utf16_length(name);
}

int refused_name_code(std::string_view name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 32 ||
        std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      return ERROR_INVALID_NAME;
  if (!name.empty() && (name.back() == '.' || name.back() == ' '))
    return ERROR_INVALID_NAME;
  return 0;
}

} // namespace meme
