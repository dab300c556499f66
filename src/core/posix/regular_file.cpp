#include "core/regular_file.hpp"

#include "core/os_error.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meme {

namespace {

const char *kind_of(mode_t mode) {
  if (S_ISDIR(mode))
    return "a folder";
  if (S_ISFIFO(mode))
    return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "a device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "not a file";
}

} // namespace

regular_file::~regular_file() {
  if (m_handle != -1)
    ::close(static_cast<int>(m_handle));
}

result<std::size_t> regular_file::read_some(std::span<char> into) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(m_handle), into.data(), into.size());
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (errno != EINTR)
      return fail(os_error(errno));
  }
}

result<void> regular_file::rewind() {
  if (::lseek(static_cast<int>(m_handle), 0, SEEK_SET) != 0)
    return fail(os_error(errno));
  return {};
}

opened_file open_regular_file(const std::string &utf8_path, std::uint64_t max_bytes) {
  opened_file opened;
  // O_NONBLOCK: a FIFO without a writer opens at once instead of waiting for one.
  const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    opened.error = os_error_text(errno);
    return opened;
  }
  regular_file file(fd, 0);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    opened.error = os_error_text(errno);
    return opened;
  }
  if (!S_ISREG(info.st_mode)) {
    opened.refusal = open_refusal::not_regular;
    opened.error = std::string("Not a regular file (") + kind_of(info.st_mode) + ")";
    return opened;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > max_bytes) {
    opened.refusal = open_refusal::too_large;
    opened.error = "The file is too large (" + std::to_string(size) + " bytes)";
    return opened;
  }
  // Reads of the regular file may block as usual (a slow share), never fail with EAGAIN.
  if (const int flags = ::fcntl(fd, F_GETFL); flags != -1)
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  opened.file = regular_file(
      file.release(), size, static_cast<std::int64_t>(info.st_mtime),
      {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), size,
       static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
  return opened;
}

} // namespace meme
