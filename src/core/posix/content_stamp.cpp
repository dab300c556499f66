#include "core/content_stamp.hpp"

#include <sys/stat.h>

namespace meme {

std::string content_stamp(const regular_file &file) {
  struct stat info {};
  if (!file.is_open() || ::fstat(static_cast<int>(file.native_handle()), &info) != 0)
    return {};
  // The change time moves on every write, rename, link or utime: no program sets it back.
  return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
         std::to_string(info.st_ctim.tv_sec) + '.' + std::to_string(info.st_ctim.tv_nsec);
}

} // namespace meme
