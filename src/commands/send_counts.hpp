#pragma once

#include "commands/app_handle.hpp"
#include "commands/recently_sent.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace meme {

// How often each picture was copied, kept in send_counts.json beside recent.json; the search
// view orders by it. At most this many pictures are kept: past it, those that are gone drop out
// first, then the least sent.
inline constexpr std::size_t send_counts_limit = 5000;

struct send_count {
  std::string path;
  std::uint64_t count = 0;

  bool operator==(const send_count &) const = default;
};

// The counts as stored, in the file's order. A missing file reads as none; a damaged one (not a
// document, or not of this form) as none too, and it is kept beside as .damaged by the next
// count; entries that are not a path with a positive whole count are left out. Only the app data
// directory's failure is an error.
[[nodiscard]] result<std::vector<send_count>> load_send_counts(app_handle &app);

// One more copy of the picture at `path`.
[[nodiscard]] result<void> count_sent(app_handle &app, const std::string &path);

// After the application renamed pictures: each count goes with its picture to the new path,
// every old path taken out before any is put back (names swapped in a batch stay apart).
// Writes nothing when none of them is counted.
[[nodiscard]] result<void> send_counts_renamed(app_handle &app,
                                               const std::vector<picture_rename> &renames);

} // namespace meme
