#include "core/json_text.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace meme {

namespace {

// 0: copied as is; otherwise the letter of a short escape, or 'u' for \u00XX.
constexpr std::array<char, 256> escape_table = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c)
    t[c] = 'u';
  t['\b'] = 'b';
  t['\f'] = 'f';
  t['\n'] = 'n';
  t['\r'] = 'r';
  t['\t'] = 't';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

// Whether any of eight bytes is a control character, a quotation mark or a backslash.
bool chunk_needs_escape(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  const std::uint64_t below_space = (x - ones * 0x20) & ~x & highs;
  return (below_space | has_zero(x ^ (ones * '"')) | has_zero(x ^ (ones * '\\'))) != 0;
}

} // namespace

char *write_json_string(char *out, std::string_view text) {
  *out++ = '"';
  out = write_json_chars(out, text);
  *out++ = '"';
  return out;
}

char *write_json_chars(char *out, std::string_view text) {
  const char *p = text.data();
  const char *const end = p + text.size();
  while (p != end) {
    // Eight bytes at a time while nothing needs an escape: the common case by far.
    if (end - p >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, p, 8);
      if (!chunk_needs_escape(chunk)) {
        std::memcpy(out, &chunk, 8);
        out += 8;
        p += 8;
        continue;
      }
    } else if (p - text.data() >= 8 - (end - p)) {
      // A short tail after clean bytes: one chunk ending at the end, overlapping written bytes.
      const std::ptrdiff_t back = 8 - (end - p);
      std::uint64_t chunk;
      std::memcpy(&chunk, end - 8, 8);
      if (!chunk_needs_escape(chunk)) {
        std::memcpy(out - back, &chunk, 8);
        out += end - p;
        break;
      }
    }
    for (const char *const stop = end - p >= 8 ? p + 8 : end; p != stop; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      const char kind = escape_table[c];
      if (kind == 0) {
        *out++ = static_cast<char>(c);
      } else if (kind != 'u') {
        out[0] = '\\';
        out[1] = kind;
        out += 2;
      } else {
        constexpr char hex[] = "0123456789abcdef";
        std::memcpy(out, "\\u00", 4);
        out[4] = hex[c >> 4];
        out[5] = hex[c & 0xF];
        out += 6;
      }
    }
  }
  return out;
}

void append_json_string(std::string &out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + json_string_bound(text.size()));
  char *const end = write_json_string(out.data() + start, text);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

} // namespace meme
