#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>

namespace meme {

// The folder saved in settings.json; nullopt when none is saved.
[[nodiscard]] result<std::optional<std::string>> load_settings(app_handle &app);

// Replaces settings.json with {"folder_path": folder_path}.
[[nodiscard]] result<void> save_settings(app_handle &app, const std::string &folder_path);

} // namespace meme
