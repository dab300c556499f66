#include "net/http_headers.hpp"

#include <charconv>

namespace meme::net {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i])
      return false;
  }
  return true;
}

std::optional<std::uint64_t> number_at_start(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data())
    return std::nullopt;
  return value;
}

void read_content_range(std::string_view value, response_head &head) {
  while (!value.empty() && value.front() == ' ')
    value.remove_prefix(1);
  if (!starts_with_nocase(value, "bytes "))
    return;
  value.remove_prefix(6);
  head.range_start = number_at_start(value);
  if (const auto slash = value.find('/'); slash != std::string_view::npos)
    head.complete_size = number_at_start(value.substr(slash + 1));
}

} // namespace meme::net
