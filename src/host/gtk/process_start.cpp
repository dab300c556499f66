#include "host/gtk/process_start.hpp"

#include "core/os_error.hpp"

#include <cstdio>
#include <string>

#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace meme::host {

result<void> start_installer_and_exit(const std::filesystem::path &program) {
  std::string path = program.string();
  char *argv[] = {path.data(), nullptr};
  pid_t child = 0;
  // glibc's posix_spawn reports a failed exec here, not in the child.
  const int error = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0)
    return fail("Failed to start installer: " + os_error_text(error));
  // No handlers, no window teardown: the installer needs this program gone.
  std::fflush(nullptr);
  ::_exit(0);
}

} // namespace meme::host
