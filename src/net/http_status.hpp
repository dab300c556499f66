#pragma once

#include <string>
#include <string_view>

namespace meme::net {

// "404 Not Found": the three-digit code, a blank and the standard reason phrase, or
// "<unknown status code>" for a code without one.
[[nodiscard]] std::string status_line(int status);

// "HTTP error: " followed by status_line(status).
[[nodiscard]] std::string http_error_text(int status);

// Whether `text` starts with `prefix` (lower case), ASCII case ignored: header names and tokens.
[[nodiscard]] bool starts_with_nocase(std::string_view text, std::string_view prefix);

} // namespace meme::net
