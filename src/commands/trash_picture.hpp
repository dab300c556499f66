#pragma once

#include "core/result.hpp"

#include <string>

namespace meme {

// Moves the picture at `file_path` into the system's trash, from where the user can put it back;
// never erases it. The errors are the sentences the page shows after a failed delete.
[[nodiscard]] result<void> trash_picture(const std::string &file_path);

} // namespace meme
