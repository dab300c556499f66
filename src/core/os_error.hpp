#pragma once

#include "core/result.hpp"

#include <string>
#include <system_error>

namespace meme {

// Error codes of this host's system calls: errno on Linux, GetLastError() on Windows.

// The system's message for an error code followed by " (os error N)", one form on every host.
[[nodiscard]] std::string os_error_text(int code);

// An error with the system's code and that text.
[[nodiscard]] inline error_info os_error(int code) {
  return {code, os_error_text(code)};
}

// A system call's code as a result: 0 is success.
[[nodiscard]] inline result<void> os_status(int code) {
  if (code != 0)
    return fail(os_error(code));
  return {};
}

// The same for an error reported by std::filesystem, which may carry an errno even where the
// system's own codes are not errno values.
[[nodiscard]] std::string os_error_text(const std::error_code &error);

// Whether a code says that the target name is already taken (EEXIST; ERROR_ALREADY_EXISTS or
// ERROR_FILE_EXISTS).
[[nodiscard]] bool is_already_exists(int code);

// Whether a code says that the disk or the user's quota is full (ENOSPC, EDQUOT; ERROR_DISK_FULL,
// ERROR_HANDLE_DISK_FULL).
[[nodiscard]] bool is_disk_full(int code);

} // namespace meme
