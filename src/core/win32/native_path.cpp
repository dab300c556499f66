#include "core/native_path.hpp"

#include "core/win32/utf16.hpp"

namespace meme {

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(win32::widen(utf8));
}

std::string path_to_utf8(const std::filesystem::path &path) {
  return win32::narrow(path.native());
}

} // namespace meme
