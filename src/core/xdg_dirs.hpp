#pragma once

#include "core/result.hpp"

#include <filesystem>

namespace meme {

// The bundle identifier; the app data directory is named after it.
inline constexpr const char *app_identifier = "com.nuonuo.app";

// The XDG data home ($XDG_DATA_HOME when absolute, else ~/.local/share) joined with the
// bundle identifier. Computed only: the directory is neither checked nor created.
[[nodiscard]] result<std::filesystem::path> xdg_app_data_dir();

} // namespace meme
