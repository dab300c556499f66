#pragma once

#include "core/result.hpp"

#include <filesystem>

namespace meme {

// The bundle identifier; the app data directory is named after it.
inline constexpr const char *app_identifier = "com.nuonuo.app";

// The user's per-user data folder joined with the bundle identifier: the XDG data home
// ($XDG_DATA_HOME when absolute, else ~/.local/share) on Linux, the roaming application data
// folder on Windows. Computed only: the directory is neither checked nor created.
[[nodiscard]] result<std::filesystem::path> default_app_data_dir();

// Where picture thumbnails are kept: the desktop's shared thumbnail folder
// ($XDG_CACHE_HOME/thumbnails when absolute, else ~/.cache/thumbnails) on Linux, the local
// application data folder's "com.nuonuo.app\thumbnails" on Windows. Computed only.
[[nodiscard]] result<std::filesystem::path> default_thumbnail_dir();

// The program's own cache folder: $XDG_CACHE_HOME (else ~/.cache) joined with the bundle
// identifier on Linux, the local application data folder's "com.nuonuo.app\cache" on Windows.
// Computed only.
[[nodiscard]] result<std::filesystem::path> default_cache_dir();

} // namespace meme
