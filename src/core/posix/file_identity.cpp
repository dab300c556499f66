#include "core/file_identity.hpp"

#include <sys/stat.h>

namespace meme {

std::optional<file_identity> identity_of(const std::string &utf8_path) {
  struct stat info {};
  if (::stat(utf8_path.c_str(), &info) != 0)
    return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
}

bool is_symbolic_link(const std::string &utf8_path) {
  struct stat info {};
  return ::lstat(utf8_path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace meme
