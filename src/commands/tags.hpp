#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string>
#include <vector>

namespace meme {

// The tag vocabulary from tags.json; empty when there is none.
[[nodiscard]] result<std::vector<std::string>> load_tags(app_handle &app);

// Replaces tags.json with {"tags": [...]}, in the order given.
[[nodiscard]] result<void> save_tags(app_handle &app, const std::vector<std::string> &tags);

} // namespace meme
