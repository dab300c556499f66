#pragma once

#include "net/http_get.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace meme::net {

// Header values as both HTTP clients read them.

// Whether `text` starts with `prefix` (lower case), ASCII case ignored: header names and tokens.
[[nodiscard]] bool starts_with_nocase(std::string_view text, std::string_view prefix);

// The decimal number at the start of `text`, leading blanks skipped; nullopt without one.
[[nodiscard]] std::optional<std::uint64_t> number_at_start(std::string_view text);

// "bytes S-E/T" into the head's range_start and complete_size; other units are left unread.
void read_content_range(std::string_view value, response_head &head);

} // namespace meme::net
