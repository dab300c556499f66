#include "core/file_identity.hpp"

#include <charconv>

namespace meme {

std::string identity_text(const file_identity &identity) {
  return std::to_string(identity.device) + ':' + std::to_string(identity.index);
}

std::optional<file_identity> parse_identity(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos)
    return std::nullopt;
  file_identity identity;
  const auto number = [](std::string_view digits, std::uint64_t &value) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
  };
  if (!number(text.substr(0, colon), identity.device) ||
      !number(text.substr(colon + 1), identity.index))
    return std::nullopt;
  return identity;
}

} // namespace meme
