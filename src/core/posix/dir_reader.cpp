#include "core/dir_reader.hpp"

#include "core/os_error.hpp"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meme {

namespace {
// Large batches: one system call lists thousands of entries.
constexpr std::size_t buffer_size = 256 * 1024;

// The length of a name that has `room` bytes in its record. The record is offsetof(d_name) +
// length + 1 rounded up to 8, so the NUL is in its last eight bytes: one word finds it.
std::size_t name_length(const char *name, std::size_t room) {
  if (std::endian::native != std::endian::little || room < 8)
    return ::strnlen(name, room);
  std::uint64_t word;
  std::memcpy(&word, name + room - 8, 8);
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  // Exact for the lowest zero byte, which comes first in memory on a little-endian machine.
  const std::uint64_t zeros = (word - ones) & ~word & highs;
  return room - 8 + static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
}
} // namespace

struct dir_reader::listing {
  int fd = -1;
  std::unique_ptr<char[]> buf;
  std::size_t len = 0;
  std::size_t pos = 0;

  ~listing() {
    if (fd >= 0)
      ::close(fd);
  }

  // 0 at the end of the listing, -1 after a batch was read, else the errno of the failure.
  int refill() {
    for (;;) {
      const ssize_t n = ::getdents64(fd, buf.get(), buffer_size);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        return errno;
      }
      len = static_cast<std::size_t>(n);
      pos = 0;
      return n > 0 ? -1 : 0;
    }
  }
};

dir_reader::dir_reader() = default;
dir_reader::~dir_reader() = default;

result<void> dir_reader::open(const std::string &path) {
  auto l = std::make_unique<listing>();
  l->fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (l->fd < 0)
    return fail(os_error(errno));
  l->buf = std::make_unique_for_overwrite<char[]>(buffer_size);
  m_listing = std::move(l);
  return {};
}

bool dir_reader::next(entry &e) {
  if (!m_listing)
    return false;
  listing &l = *m_listing;
  for (;;) {
    if (l.pos >= l.len) {
      if (const int err = l.refill(); err >= 0) {
        m_error = err;
        return false;
      }
    }
    const auto *d = reinterpret_cast<const dirent64 *>(l.buf.get() + l.pos);
    l.pos += d->d_reclen;
    const char *name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
      continue;
    e.name = std::string_view(name, name_length(name, d->d_reclen - offsetof(dirent64, d_name)));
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
  if (!m_listing || ::fstatat(m_listing->fd, e.name.data(), &st, 0) != 0)
    return std::nullopt;
  return S_ISDIR(st.st_mode);
}

} // namespace meme
