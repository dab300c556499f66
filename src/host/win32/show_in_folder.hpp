#pragma once

#include "core/result.hpp"

#include <string>

namespace meme::host {

// Opens Explorer on the folder of the file at `path` (absolute, UTF-8) with the file selected:
// SHOpenFolderAndSelectItems, in a COM apartment of the calling worker's own.
[[nodiscard]] result<void> show_in_file_manager(const std::string &path);

} // namespace meme::host
