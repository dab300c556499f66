#pragma once

#include <cstdint>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace meme::testing_support {

// A file of `size` bytes that takes no room where the file system allows holes.
inline bool make_sparse_file(const std::filesystem::path &file, std::uint64_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  return sized;
}

} // namespace meme::testing_support
