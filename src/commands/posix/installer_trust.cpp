#include "commands/installer_trust.hpp"

#include "core/os_error.hpp"
#include "core/signed_file.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace meme {

installer_file::~installer_file() {
  if (m_handle != closed)
    ::close(static_cast<int>(m_handle));
}

result<installer_file> open_installer(const fs::path &installer) {
  // O_NONBLOCK: a FIFO under the installer's name must not hold the command up.
  const int fd = ::open(installer.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return fail(prefixed("cannot read it: ")(os_error(errno)));
  installer_file file(installer, fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return fail(prefixed("cannot read it: ")(os_error(errno)));
  if (!S_ISREG(info.st_mode))
    return fail("it is not a regular file");
  return file;
}

result<void> verify_installer(const installer_file &installer, std::string_view publisher) {
  if (publisher.empty())
    return fail("this build has no publisher key");
  const auto key = parse_public_key_hex(publisher);
  if (!key)
    return fail("this build's publisher key is not 64 hexadecimal digits");
  return verify_signed_file(static_cast<int>(installer.handle()), *key);
}

result<void> verify_installer(const fs::path &installer, std::string_view publisher) {
  if (publisher.empty())
    return fail("this build has no publisher key");
  auto file = open_installer(installer);
  if (!file)
    return fail(file.error());
  return verify_installer(file.value(), publisher);
}

result<void> make_startable(const installer_file &installer) {
  const int fd = static_cast<int>(installer.handle());
  struct stat info {};
  if (::fstat(fd, &info) != 0 || ::fchmod(fd, (info.st_mode & 07777) | S_IXUSR) != 0)
    return fail(os_error(errno));
  return {};
}

} // namespace meme
