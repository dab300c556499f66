#pragma once

#include "core/result.hpp"

#include <string>
#include <string_view>

namespace meme {

// The MD5 digest of `data` as 32 lowercase hexadecimal digits, from the system's cryptography
// library (OpenSSL on Linux, CNG on Windows). For names, never for security.
[[nodiscard]] result<std::string> md5_hex(std::string_view data);

} // namespace meme
