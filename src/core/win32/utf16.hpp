#pragma once

#include <string>
#include <string_view>

namespace meme::win32 {

// File names cross the Windows API as UTF-16 and live as UTF-8 everywhere else.
// Unpaired surrogates and invalid UTF-8 are replaced (U+FFFD), never dropped silently.
[[nodiscard]] std::wstring widen(std::string_view utf8);
[[nodiscard]] std::string narrow(std::wstring_view utf16);

} // namespace meme::win32
