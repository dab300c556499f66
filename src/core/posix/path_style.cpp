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

const std::size_t longest_file_name = 255;
const std::string_view file_name_length_unit = "byte";

std::size_t file_name_length(std::string_view name) {
  return name.size();
}

int refused_name_code(std::string_view) {
  return 0;
}

} // namespace meme
