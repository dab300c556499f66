#include "core/file_io.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace meme {

result<std::string> read_utf8_file(const std::filesystem::path &file) {
  auto content = read_file_bytes(file);
  if (content && !is_valid_utf8(content.value()))
    return fail("content is not valid UTF-8");
  return content;
}

bool is_valid_utf8(std::string_view bytes) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const auto *const end = p + bytes.size();
  while (p != end) {
    if (*p < 0x80) {
      // Eight ASCII bytes at a time: most names and files are mostly ASCII.
      for (std::uint64_t chunk; end - p >= 8; p += 8) {
        std::memcpy(&chunk, p, 8);
        if (chunk & 0x8080808080808080ULL)
          break;
      }
      while (p != end && *p < 0x80)
        ++p;
      continue;
    }
    const unsigned char c = *p;
    const std::ptrdiff_t left = end - p;
    if ((c & 0xF0) == 0xE0) {
      // Three bytes: all of Chinese, so the path taken most often.
      if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 ||
          (c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
        return false; // cut short, overlong, or a surrogate
      p += 3;
    } else if ((c & 0xE0) == 0xC0) {
      if (c < 0xC2 || left < 2 || (p[1] & 0xC0) != 0x80)
        return false; // overlong or cut short
      p += 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80 ||
          (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
        return false; // cut short, overlong, or above U+10FFFF
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

} // namespace meme
