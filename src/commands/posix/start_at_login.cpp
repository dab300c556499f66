#include "commands/start_at_login.hpp"

#include "core/file_io.hpp"
#include "core/os_error.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace meme {

namespace {

result<std::string> running_program() {
  std::string path(4096, '\0');
  const auto length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length < 0)
    return fail(os_error(errno));
  path.resize(static_cast<std::size_t>(length));
  return path;
}

} // namespace

result<std::filesystem::path> start_at_login_place() {
  std::filesystem::path config;
  if (const char *dir = std::getenv("XDG_CONFIG_HOME"); dir && dir[0] == '/')
    config = dir;
  else if (const char *home = std::getenv("HOME"); home && home[0] == '/')
    config = std::filesystem::path(home) / ".config";
  else
    return fail("no home directory");
  return config / "autostart" / (std::string(start_at_login_name) + ".desktop");
}

result<void> set_start_at_login(bool on) {
  const auto failed = prefixed(on ? "Failed to add the autostart entry: "
                                  : "Failed to remove the autostart entry: ");
  auto place = start_at_login_place();
  if (!place)
    return fail(failed(place.error()));
  const auto &file = place.value();
  if (!on) {
    auto removed = remove_file(file);
    if (!removed && removed.error().code != ENOENT)
      return fail(failed(removed.error()));
    return {};
  }
  auto entry = running_program().and_then(autostart_entry);
  if (!entry)
    return fail(failed(entry.error()));
  if (auto made = make_directories(file.parent_path()); !made)
    return std::move(made).transform_error(failed);
  return replace_file_atomically(file, entry.value()).transform_error(failed);
}

} // namespace meme
