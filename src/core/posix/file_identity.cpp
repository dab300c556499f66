/*
 * Reads the device, inode, size and modification time that together identify a file, giving
 * nothing when the path cannot be examined.
 */
#include "core/file_identity.hpp"

#include <sys/stat.h>

namespace meme {

namespace {

file_identity identity_of_stat(const struct stat &st) {
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2'000'000'005.
  return file_identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::uint64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                           st.st_mtim.tv_nsec};
}

} // namespace

std::optional<file_identity> identity_of(const std::string &path) {
  struct stat st {};
  // c_str() ends at an embedded NUL, so lstat would examine a shorter path than the one given.
  if (path.find('\0') != std::string::npos || ::lstat(path.c_str(), &st) != 0)
    return std::nullopt;
  return identity_of_stat(st);
}

std::optional<file_identity> identity_of_target(const std::string &path) {
  struct stat st {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return identity_of_stat(st);
}

bool is_symbolic_link(const std::string &path) {
  struct stat st {};
  return path.find('\0') == std::string::npos && ::lstat(path.c_str(), &st) == 0 &&
         S_ISLNK(st.st_mode);
}

} // namespace meme
