#pragma once

#include "commands/app_handle.hpp"

#include <optional>
#include <string>

namespace meme {

// The folder the user chose in the native chooser, or nullopt when none was chosen. The chooser
// opens on the saved folder while it is there, else on the user's pictures folder.
[[nodiscard]] std::optional<std::string> select_folder(app_handle &app);

} // namespace meme
