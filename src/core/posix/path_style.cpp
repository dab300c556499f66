#include "core/path_style.hpp"

namespace meme {

const char path_separator = '/';

bool is_path_separator(char c) {
  return c == '/';
}

std::size_t root_name_length(std::string_view) {
  return 0;
}

bool is_absolute_path(std::string_view path) {
  return !path.empty() && path[0] == '/';
}

} // namespace meme
