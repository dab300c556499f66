#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string>
#include <vector>

namespace meme {

// Puts several pictures on the clipboard as one file list, in the given order, the way a file
// manager copies a selection. Each must be a regular file when asked; one that is not fails the
// copy, naming it, before the clipboard is touched.
[[nodiscard]] result<void> copy_files(app_handle &app, const std::vector<std::string> &file_paths);

} // namespace meme
