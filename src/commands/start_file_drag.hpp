#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string>

namespace meme {

// Drags the picture file itself out of the window (a drop elsewhere gets the file, a GIF with
// its animation): the host's drag of the file at `file_path`, which must be a regular file.
[[nodiscard]] result<void> start_file_drag(app_handle &app, const std::string &file_path);

} // namespace meme
