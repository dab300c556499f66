#include "core/file_io.hpp"

#include "core/file_name.hpp"
#include "core/new_file.hpp"
#include "core/os_error.hpp"
#include "core/posix/file_io.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meme {

namespace {

// Closes a descriptor on every path out of a function.
class unique_fd {
public:
  explicit unique_fd(int fd) : m_fd(fd) {}
  ~unique_fd() { reset(); }
  unique_fd(const unique_fd &) = delete;
  unique_fd &operator=(const unique_fd &) = delete;

  [[nodiscard]] int get() const { return m_fd; }
  // Returns close()'s errno, 0 on success; close errors can carry a failed delayed write.
  int reset() {
    int err = 0;
    if (m_fd >= 0 && ::close(m_fd) != 0)
      err = errno;
    m_fd = -1;
    return err;
  }

private:
  int m_fd;
};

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

std::string temp_name_for(const std::string &file_name) {
  // Seeded again in each process: a forked child would otherwise draw its parent's names, and
  // run into the temporary file that a sibling killed in the middle of a save left behind.
  static thread_local std::mt19937_64 rng;
  static thread_local pid_t seeded_in = 0;
  if (const pid_t pid = ::getpid(); pid != seeded_in) {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(pid)};
    rng.seed(seed);
    seeded_in = pid;
  }
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return "." + file_name + suffix;
}

// Whether the file's mode lets this process's user write it. Root could write it anyway, but a
// file the user made read-only is their wish, as the read-only attribute is on Windows.
bool mode_allows_writing(const struct stat &st) {
  if (st.st_uid == ::geteuid())
    return (st.st_mode & S_IWUSR) != 0;
  bool in_group = st.st_gid == ::getegid();
  if (!in_group) {
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count && !in_group; ++i)
      in_group = groups[i] == st.st_gid;
  }
  return (st.st_mode & (in_group ? S_IWGRP : S_IWOTH)) != 0;
}

} // namespace

result<std::string> read_file_bytes(const std::filesystem::path &file) {
  unique_fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return fail(os_error(errno));
  std::string content;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0)
    content.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return fail(os_error(errno));
    }
    if (n == 0)
      break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  return content;
}

result<void> replace_file_atomically(const std::filesystem::path &file, std::string_view content) {
  // A symbolic link keeps pointing at the file it named; the file behind it is replaced.
  std::filesystem::path target = file;
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
    auto resolved = std::filesystem::canonical(file, ec);
    if (!ec)
      target = std::move(resolved);
  }

  // A rename needs only the folder's permission: a read-only file would be replaced regardless.
  struct stat old {};
  const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replaces && !mode_allows_writing(old))
    return fail(os_error(EACCES));

  // A name that is taken (left by a save that was killed) is passed over for a fresh one.
  std::filesystem::path temp;
  int opened = -1;
  for (int attempt = 0; opened < 0; ++attempt) {
    temp = target.parent_path() / temp_name_for(target.filename());
    opened = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (opened < 0 && (errno != EEXIST || attempt == 15))
      return fail(os_error(errno));
  }
  unique_fd fd(opened);

  int err = 0;
  // The new file keeps the permissions the user gave the old one.
  if (replaces && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
    err = errno;
  if (err == 0)
    err = write_all(fd.get(), content);
  if (err == 0 && ::fsync(fd.get()) != 0)
    err = errno;
  if (const int close_err = fd.reset(); err == 0)
    err = close_err;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
    err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail(os_error(err));
  }

  // Makes the rename itself durable; the content is already safe either way.
  const std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
  unique_fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0)
    ::fsync(dir_fd.get());
  return {};
}

result<void> write_private_cache_file(const std::filesystem::path &file, std::string_view content) {
  // The missing folders, made from the outermost in, each the owner's alone.
  std::vector<std::filesystem::path> missing;
  for (auto dir = file.parent_path(); !dir.empty() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0)
      break;
    missing.push_back(dir);
  }
  for (auto dir = missing.rbegin(); dir != missing.rend(); ++dir)
    if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST)
      return fail(os_error(errno));

  std::filesystem::path temp;
  int opened = -1;
  for (int attempt = 0; opened < 0; ++attempt) {
    temp = file.parent_path() / temp_name_for(file.filename());
    opened = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (opened < 0 && (errno != EEXIST || attempt == 15))
      return fail(os_error(errno));
  }
  unique_fd fd(opened);
  int err = write_all(fd.get(), content);
  if (const int close_err = fd.reset(); err == 0)
    err = close_err;
  if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0)
    err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail(os_error(err));
  }
  return {};
}

result<std::string> write_temporary_file(std::string_view folder, std::string_view content) {
  std::string path;
  int opened = -1;
  // A name that is taken (left by a write that was killed) is passed over for a fresh one.
  for (int attempt = 0; opened < 0; ++attempt) {
    path = join_name(folder, temp_name_for("new"));
    opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (opened < 0 && (errno != EEXIST || attempt == 15))
      return fail(os_error(errno));
  }
  unique_fd fd(opened);
  int err = write_all(fd.get(), content);
  if (err == 0 && ::fsync(fd.get()) != 0)
    err = errno;
  if (const int close_err = fd.reset(); err == 0)
    err = close_err;
  if (err != 0) {
    ::unlink(path.c_str());
    return fail(os_error(err));
  }
  return path;
}

result<void> rename_no_replace(const std::string &from, const std::string &to) {
  // RENAME_NOREPLACE: an existing picture must never be replaced, even in a race.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return {};
  const int err = errno;
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP)
    return os_status(rename_no_replace_by_link(from, to));
  return fail(os_error(err));
}

int rename_no_replace_by_link(const std::string &from, const std::string &to) {
  // link() fails with EEXIST when the target exists, atomically.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0)
      return 0;
    const int err = errno;
    ::unlink(to.c_str());
    return err;
  }
  const int err = errno;
  if (err != EPERM && err != ENOTSUP && err != ENOSYS && err != EMLINK)
    return err;
  // No hard links here (or a directory): check first; the race window is as small as it gets.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0)
    return EEXIST;
  if (errno != ENOENT)
    return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool is_same_file(const std::string &a, const std::string &b) {
  struct stat sa {
  }, sb{};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

namespace {
std::optional<path_info> stat_path(const char *path) {
  struct stat st {};
  if (::stat(path, &st) != 0)
    return std::nullopt;
  return path_info{S_ISDIR(st.st_mode), S_ISREG(st.st_mode),
                   static_cast<std::uint64_t>(st.st_size)};
}
} // namespace

std::optional<path_info> query_path(const std::string &path) {
  return stat_path(path.c_str());
}

std::optional<path_info> query_path(const std::filesystem::path &path) {
  return stat_path(path.c_str());
}

result<void> make_directories(const std::filesystem::path &dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return os_status(ec.value());
}

result<void> rename_replacing(const std::filesystem::path &from, const std::filesystem::path &to) {
  return os_status(::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno);
}

result<void> remove_file(const std::filesystem::path &file) {
  return os_status(::unlink(file.c_str()) == 0 ? 0 : errno);
}

result<void> rename_letter_case(const std::string &, const std::string &) {
  // rename(2) of a file onto itself does nothing: two steps it is.
  return fail(os_error(ENOTSUP));
}

output_file::~output_file() {
  if (m_handle >= 0)
    ::close(static_cast<int>(m_handle));
}

result<void> output_file::open(const std::filesystem::path &file, mode how) {
  const int flags = how == mode::append ? O_WRONLY | O_APPEND | O_CLOEXEC
                                        : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  const int fd = ::open(file.c_str(), flags, 0644);
  if (fd < 0)
    return fail(os_error(errno));
  m_handle = fd;
  return {};
}

result<void> output_file::write(std::span<const char> bytes) {
  return os_status(
      write_all(static_cast<int>(m_handle), std::string_view(bytes.data(), bytes.size())));
}

} // namespace meme
