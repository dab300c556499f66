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

// $variable when it is absolute (a relative one is invalid and must be ignored), else the
// home folder joined with `fallback`.
result<std::filesystem::path> xdg_dir(const char *variable, const char *fallback) {
  if (const char *dir = std::getenv(variable); dir && dir[0] == '/')
    return std::filesystem::path(dir);
  std::string home;
  if (const char *env_home = std::getenv("HOME"); env_home && env_home[0] != '\0')
    home = env_home;
  else
    home = home_from_passwd();
  if (home.empty())
    return fail("no home directory");
  return std::filesystem::path(home) / fallback;
}

} // namespace

result<std::filesystem::path> default_app_data_dir() {
  auto data = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (!data)
    return data;
  return data.value() / app_identifier;
}

result<std::filesystem::path> default_thumbnail_dir() {
  auto cache = xdg_dir("XDG_CACHE_HOME", ".cache");
  if (!cache)
    return cache;
  return cache.value() / "thumbnails";
}

result<std::filesystem::path> default_cache_dir() {
  auto cache = xdg_dir("XDG_CACHE_HOME", ".cache");
  if (!cache)
    return cache;
  return cache.value() / app_identifier;
}

} // namespace meme
