#include "commands/update_files.hpp"

#include "core/os_error.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meme {

std::uint64_t regular_file_size(const std::filesystem::path &file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

result<append_file> append_file::open_existing(const std::filesystem::path &file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return fail(os_error_text(errno));
  return append_file(fd);
}

result<append_file> append_file::create_empty(const std::filesystem::path &file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return fail(os_error_text(errno));
  return append_file(fd);
}

append_file::append_file(append_file &&other) noexcept : m_handle(other.m_handle) {
  other.m_handle = -1;
}

append_file &append_file::operator=(append_file &&other) noexcept {
  std::swap(m_handle, other.m_handle);
  return *this;
}

append_file::~append_file() {
  if (m_handle >= 0)
    ::close(static_cast<int>(m_handle));
}

result<void> append_file::write_all(std::span<const char> bytes) {
  const char *data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(static_cast<int>(m_handle), data, left);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return fail(os_error_text(errno));
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

result<void> rename_replacing(const std::filesystem::path &from, const std::filesystem::path &to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return fail(os_error_text(errno));
  return {};
}

void remove_file(const std::filesystem::path &file) {
  ::unlink(file.c_str());
}

} // namespace meme
