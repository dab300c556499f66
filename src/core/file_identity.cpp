#include "core/file_identity.hpp"

#include <charconv>

namespace meme {

void append_identity_text(std::string &out, const file_identity &identity) {
  const std::uint64_t parts[] = {identity.device, identity.file, identity.size,
                                 static_cast<std::uint64_t>(identity.modified_ns)};
  char text[4 * 17];
  char *at = text;
  for (const std::uint64_t part : parts) {
    if (at != text)
      *at++ = '-';
    at = std::to_chars(at, text + sizeof text, part, 16).ptr;
  }
  out.append(text, at);
}

std::string identity_text(const file_identity &identity) {
  std::string text;
  append_identity_text(text, identity);
  return text;
}

std::optional<file_identity> parse_identity(std::string_view text) {
  std::uint64_t parts[4];
  const char *at = text.data();
  const char *const end = text.data() + text.size();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at == end || *at != '-')
        return std::nullopt;
      ++at;
    }
    // from_chars takes no sign for unsigned numbers, so "-" cannot pass as a digit
    const auto [next, error] = std::from_chars(at, end, parts[i], 16);
    if (error != std::errc() || next == at)
      return std::nullopt;
    at = next;
  }
  if (at != end)
    return std::nullopt;
  return file_identity{parts[0], parts[1], parts[2], static_cast<std::int64_t>(parts[3])};
}

} // namespace meme
