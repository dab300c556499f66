#pragma once

#include "core/result.hpp"

#include <string>

namespace meme {

// Moves the file at `path` into the system's trash (the desktop's trash folder on Linux, the
// recycle bin on Windows), from where the user can put it back. Never erases it: where the file's
// volume has no trash, it fails and the file stays where it was. The error carries the system's
// code and text.
[[nodiscard]] result<void> move_to_trash(const std::string &path);

} // namespace meme
