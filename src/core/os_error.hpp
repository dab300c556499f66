#pragma once

#include <string>
#include <system_error>

namespace meme {

// Error codes of this host's system calls: errno on Linux, GetLastError() on Windows.

// The system's message for an error code followed by " (os error N)", one form on every host.
[[nodiscard]] std::string os_error_text(int code);

// The same for an error reported by std::filesystem, which may carry an errno even where the
// system's own codes are not errno values.
[[nodiscard]] std::string os_error_text(const std::error_code &error);

// Whether a code says that the target name is already taken (EEXIST; ERROR_ALREADY_EXISTS or
// ERROR_FILE_EXISTS).
[[nodiscard]] bool is_already_exists(int code);

} // namespace meme
