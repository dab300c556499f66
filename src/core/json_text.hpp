#pragma once

#include <cstddef>
#include <string_view>

namespace meme {

// JSON string literals in the standard escapes: quotation mark, backslash and control
// characters escaped, every other byte (UTF-8 included) copied as is. The caller makes sure
// the text is valid UTF-8.

// The most bytes write_json_string can need for `length` bytes of text, quotes included.
[[nodiscard]] constexpr std::size_t json_string_bound(std::size_t length) {
  return 2 + 6 * length;
}

// Writes the literal, quotes included, at `out`; answers the end of what was written.
char *write_json_string(char *out, std::string_view text);

// Writes only what stands between the quotes: the escaped text.
char *write_json_chars(char *out, std::string_view text);

// The same for text that may not be UTF-8, checked in the same pass: nullptr when it is not.
char *write_json_chars_if_utf8(char *out, std::string_view text);

// The same, but every character outside ASCII also written as \uXXXX (a surrogate pair above
// U+FFFF): an all-ASCII text crosses a web view's message bridge several times faster.
// At most six bytes a byte of text; nullptr when the text is not UTF-8.
char *write_json_ascii_chars_if_utf8(char *out, std::string_view text);

// Whether the text is valid UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
[[nodiscard]] bool is_utf8(std::string_view text);

} // namespace meme
