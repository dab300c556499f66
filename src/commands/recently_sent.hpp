#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace meme {

// The pictures copied last, kept in recent.json of the app data directory: newest first, each
// once, at most this many.
inline constexpr std::size_t recently_sent_limit = 10;

// The list as it stands, pictures that are gone left out. A missing or damaged file reads as an
// empty list; only the app data directory's failure is an error.
[[nodiscard]] result<std::vector<std::string>> load_recently_sent(app_handle &app);

// Puts the picture at `path` first, once, after a copy; the oldest beyond the limit and the
// pictures that are gone drop out. A damaged file is replaced by the new list.
[[nodiscard]] result<void> record_recently_sent(app_handle &app, const std::string &path);

// A picture the application renamed: where it was and where it is now.
struct picture_rename {
  std::string old_path;
  std::string new_path;
};

// After the application renamed pictures (one, or a whole batch): each listed entry takes its
// new path, in its place. Reads and writes the file once; writes nothing when the list holds
// none of them.
[[nodiscard]] result<void> recently_sent_renamed(app_handle &app,
                                                 const std::vector<picture_rename> &renames);
[[nodiscard]] result<void> recently_sent_renamed(app_handle &app, const std::string &old_path,
                                                 const std::string &new_path);

} // namespace meme
