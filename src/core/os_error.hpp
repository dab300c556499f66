#pragma once

#include <string>

namespace meme {

// The system's message for an error code followed by " (os error N)", one form on every host.
[[nodiscard]] std::string os_error_text(int code);

} // namespace meme
