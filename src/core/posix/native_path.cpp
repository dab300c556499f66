#include "core/native_path.hpp"

namespace meme {

// File names are bytes here; UTF-8 is what the program writes and reads.
std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(utf8);
}

std::string path_to_utf8(const std::filesystem::path &path) {
  return path.native();
}

} // namespace meme
