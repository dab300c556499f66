#pragma once

#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace meme {

// Parses text that holds exactly one JSON value, white space allowed around it. A byte-order
// mark is refused. The error is the reader's description, naming line and column.
[[nodiscard]] result<nlohmann::ordered_json> parse_json_document(std::string_view text);

} // namespace meme
