#include "core/dir_reader.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meme {

namespace {
// Large batches: one system call lists thousands of entries.
constexpr std::size_t buffer_size = 256 * 1024;
} // namespace

dir_reader::~dir_reader() {
  if (m_fd >= 0)
    ::close(m_fd);
}

int dir_reader::open(const std::string &path) {
  m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0)
    return errno;
  m_buf = std::make_unique_for_overwrite<char[]>(buffer_size);
  return 0;
}

bool dir_reader::refill() {
  for (;;) {
    const ssize_t n = ::getdents64(m_fd, m_buf.get(), buffer_size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      m_error = errno;
      return false;
    }
    m_len = static_cast<std::size_t>(n);
    m_pos = 0;
    return n > 0;
  }
}

bool dir_reader::next(entry &e) {
  if (m_fd < 0)
    return false;
  for (;;) {
    if (m_pos >= m_len && !refill())
      return false;
    const auto *d = reinterpret_cast<const dirent64 *>(m_buf.get() + m_pos);
    m_pos += d->d_reclen;
    const char *name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
      continue;
    // d_reclen is offsetof(d_name) + length + 1 rounded up to 8: the NUL is in the last 8.
    const std::size_t room = d->d_reclen - offsetof(dirent64, d_name);
    const std::size_t skip = room > 8 ? room - 8 : 0;
    e.name = std::string_view(name, skip + ::strnlen(name + skip, room - skip));
    switch (d->d_type) {
    case DT_DIR:
      e.type = kind::directory;
      break;
    case DT_LNK:
    case DT_UNKNOWN:
      e.type = kind::unknown;
      break;
    default:
      e.type = kind::other;
      break;
    }
    return true;
  }
}

std::optional<bool> dir_reader::is_directory(const entry &e) const {
  if (e.type != kind::unknown)
    return e.type == kind::directory;
  // The name points into the batch buffer, where the system wrote it NUL-terminated.
  struct stat st {};
  if (::fstatat(m_fd, e.name.data(), &st, 0) != 0)
    return std::nullopt;
  return S_ISDIR(st.st_mode);
}

} // namespace meme
