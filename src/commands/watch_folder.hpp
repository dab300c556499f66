#pragma once

#include "commands/app_handle.hpp"

#include <optional>
#include <string>

namespace meme {

// Watches the folder for pictures other programs add, remove or rename, instead of the folder
// watched before, and sends what changed to the page (commands/folder_changes.hpp); nullopt
// stops watching. The folder's facts index is opened first, and brought up to date in the
// background once the watch runs (commands/folder_facts.hpp). Fails with "Folder does not exist" or the host's reason; a failure stops the
// watch of the folder before too.
[[nodiscard]] result<void> watch_folder(app_handle &app,
                                        const std::optional<std::string> &folder_path);

} // namespace meme
