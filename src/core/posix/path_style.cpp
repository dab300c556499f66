#include "core/path_style.hpp"

namespace meme {

const char path_separator = '/';

bool is_path_separator(char c) {
  return c == '/';
}

bool is_absolute_path(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

} // namespace meme
