#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string>

namespace meme {

// Opens the desktop's file manager on the picture's folder with the picture selected; the file
// at `file_path` must exist.
[[nodiscard]] result<void> show_in_folder(app_handle &app, const std::string &file_path);

} // namespace meme
