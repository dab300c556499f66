#include "core/new_file.hpp"

#include "core/file_name.hpp"
#include "core/os_error.hpp"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace meme {

namespace {

std::string temporary_name() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char name[32];
  std::snprintf(name, sizeof name, ".new-%016llx.tmp", static_cast<unsigned long long>(rng()));
  return name;
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

} // namespace

result<std::string> write_temporary_file(std::string_view folder, std::string_view content) {
  std::string path;
  int fd = -1;
  // A taken name (left by a write that was killed) is passed over for a fresh one.
  for (int attempt = 0; fd < 0; ++attempt) {
    path = join_name(folder, temporary_name());
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt == 15))
      return fail(os_error(errno));
  }
  int err = write_all(fd, content);
  if (err == 0 && ::fsync(fd) != 0)
    err = errno;
  // close() can report a delayed write that failed (a full disk over NFS).
  if (::close(fd) != 0 && err == 0)
    err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    return fail(os_error(err));
  }
  return path;
}

} // namespace meme
