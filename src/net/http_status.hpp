#pragma once

#include <string>

namespace meme::net {

// "404 Not Found": the three-digit code, a blank and the standard reason phrase, or
// "<unknown status code>" for a code without one.
[[nodiscard]] std::string status_line(int status);

// "HTTP error: " followed by status_line(status).
[[nodiscard]] std::string http_error_text(int status);

} // namespace meme::net
