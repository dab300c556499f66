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

// Whether eight bytes are all ASCII that needs no escape.
bool chunk_is_plain_ascii(std::uint64_t x) {
  return (x & 0x8080808080808080ULL) == 0 && !chunk_needs_escape(x);
}

// UTF-8 as a shift automaton: a state is a bit offset into a byte's 64-bit row, where the row
// holds the state that this byte leads to. One shift per byte and no branch, whatever the text.
enum utf8_state : unsigned {
  accept = 0,
  // Continuation bytes still to come.
  one_more = 6,
  two_more = 12,
  three_more = 18,
  // After leads whose next byte has a narrower range: no overlong forms, no surrogates, nothing
  // above U+10FFFF.
  after_e0 = 24,
  after_ed = 30,
  after_f0 = 36,
  after_f4 = 42,
  reject = 48,
};

constexpr unsigned next_utf8_state(unsigned state, unsigned b) {
  const bool continuation = b >= 0x80 && b <= 0xBF;
  switch (state) {
  case accept:
    if (b < 0x80)
      return accept;
    if (b >= 0xC2 && b <= 0xDF)
      return one_more;
    if (b == 0xE0)
      return after_e0;
    if (b == 0xED)
      return after_ed;
    if (b >= 0xE1 && b <= 0xEF)
      return two_more;
    if (b == 0xF0)
      return after_f0;
    if (b == 0xF4)
      return after_f4;
    return b >= 0xF1 && b <= 0xF3 ? three_more : reject;
  case one_more:
    return continuation ? accept : reject;
  case two_more:
    return continuation ? one_more : reject;
  case three_more:
    return continuation ? two_more : reject;
  case after_e0:
    return b >= 0xA0 && b <= 0xBF ? one_more : reject;
  case after_ed:
    return b >= 0x80 && b <= 0x9F ? one_more : reject;
  case after_f0:
    return b >= 0x90 && b <= 0xBF ? two_more : reject;
  case after_f4:
    return b >= 0x80 && b <= 0x8F ? two_more : reject;
  default:
    return reject;
  }
}

// Above every state's six bits: marks the bytes that need an escape.
constexpr std::uint64_t escape_flag = 1ULL << 63;

constexpr std::array<std::uint64_t, 256> utf8_rows = [] {
  std::array<std::uint64_t, 256> rows{};
  for (unsigned b = 0; b < 256; ++b) {
    for (unsigned s = accept; s <= reject; s += 6)
      rows[b] |= std::uint64_t{next_utf8_state(s, b)} << s;
    if (escape_table[b] != 0)
      rows[b] |= escape_flag;
  }
  return rows;
}();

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

namespace {

struct utf8_check {
  bool valid;
  bool escapes; // a control character, quotation mark or backslash
  bool beyond_ascii;
};

utf8_check check_utf8(std::string_view text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const auto *const end = p + text.size();
  const auto plain_at = [](const unsigned char *at) {
    std::uint64_t chunk;
    std::memcpy(&chunk, at, 8);
    return chunk_is_plain_ascii(chunk);
  };
  // Plain ASCII eight bytes at a time; the automaton takes the rest from the first other chunk.
  while (end - p >= 8 && plain_at(p))
    p += 8;
  // A short tail after plain chunks: one chunk that ends at the end, overlapping checked bytes.
  if (end - p < 8 && text.size() >= 8 && plain_at(end - 8))
    p = end;
  std::uint64_t state = accept, seen = 0;
  for (; p != end; ++p) {
    const std::uint64_t row = utf8_rows[*p];
    seen |= row;
    // Only the low six bits are the state: the shift itself masks the rest away.
    state = row >> (state & 63);
  }
  // Only a byte >= 0x80 leads from the accept state elsewhere: low bits set in its row.
  return {(state & 63) == accept, (seen & escape_flag) != 0, (seen & 63) != 0};
}

char *put_bytes(char *out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The code point of the valid UTF-8 sequence at `p`; moves `p` past it.
char32_t decode_utf8(const unsigned char *&p) {
  const unsigned lead = *p++;
  if (lead < 0x80)
    return lead;
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t c = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i)
    c = (c << 6) | (*p++ & 0x3F);
  return c;
}

char *write_u_escape(char *out, unsigned unit) {
  constexpr char hex[] = "0123456789abcdef";
  out[0] = '\\';
  out[1] = 'u';
  out[2] = hex[(unit >> 12) & 0xF];
  out[3] = hex[(unit >> 8) & 0xF];
  out[4] = hex[(unit >> 4) & 0xF];
  out[5] = hex[unit & 0xF];
  return out + 6;
}

} // namespace

bool is_utf8(std::string_view text) {
  return check_utf8(text).valid;
}

char *write_json_chars_if_utf8(char *out, std::string_view text) {
  const auto check = check_utf8(text);
  if (!check.valid)
    return nullptr;
  return check.escapes ? write_json_chars(out, text) : put_bytes(out, text);
}

char *write_json_ascii_chars_if_utf8(char *out, std::string_view text) {
  const auto check = check_utf8(text);
  if (!check.valid)
    return nullptr;
  if (!check.beyond_ascii)
    return check.escapes ? write_json_chars(out, text) : put_bytes(out, text);
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const auto *const end = p + text.size();
  while (p != end) {
    if (*p < 0x80) {
      // Runs of ASCII take the ordinary escapes.
      const auto *run = p;
      while (p != end && *p < 0x80)
        ++p;
      out = write_json_chars(
          out, {reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run)});
      continue;
    }
    const char32_t c = decode_utf8(p);
    if (c < 0x10000) {
      out = write_u_escape(out, c);
    } else {
      out = write_u_escape(out, 0xD800 + ((c - 0x10000) >> 10));
      out = write_u_escape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

} // namespace meme
