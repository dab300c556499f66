#pragma once

#include "commands/app_handle.hpp"
#include "commands/update_settings.hpp"
#include "core/result.hpp"

#include <chrono>
#include <string>

namespace meme {

// The event that reports a running download to the page, with the detail
// {"received": bytes in update_temp.exe, "total": the whole file's length or null}.
inline constexpr std::string_view download_progress_event = "download_progress";

struct download_options {
  bool allow_http = false;
  net::time_limits limits;
  std::chrono::milliseconds progress_interval{100};
};

// Fetches `download_url` into updates/update_temp.exe of the app data directory, resuming from
// that file's length, and renames it to updates/update.exe once the whole body is there.
[[nodiscard]] result<void> download_update(app_handle &app, const std::string &download_url,
                                           const download_options &options);

// The same with the build's own settings.
[[nodiscard]] result<void> download_update(app_handle &app, const std::string &download_url);

} // namespace meme
