#include "core/app_data_dir.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace meme {

namespace {

std::string home_from_passwd() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd *found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return {};
  return found->pw_dir;
}

} // namespace

result<std::filesystem::path> default_app_data_dir() {
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char *data_home = std::getenv("XDG_DATA_HOME"); data_home && data_home[0] == '/')
    return std::filesystem::path(data_home) / app_identifier;

  std::string home;
  if (const char *env_home = std::getenv("HOME"); env_home && env_home[0] != '\0')
    home = env_home;
  else
    home = home_from_passwd();
  if (home.empty())
    return fail("no home directory");
  return std::filesystem::path(home) / ".local" / "share" / app_identifier;
}

} // namespace meme
