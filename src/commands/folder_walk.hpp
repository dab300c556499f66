#pragma once

#include "core/result.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace meme {

// How far a walk goes: a folder deeper than this below the one chosen is not entered.
inline constexpr std::size_t max_walk_depth = 12;
// Entries looked at, folders included, before the walk ends: a whole disk is no collection.
inline constexpr std::size_t max_walk_entries = 200'000;
// Files handed on as pictures before the walk ends.
inline constexpr std::size_t max_walk_files = 20'000;

struct walk_limits {
  std::size_t depth = max_walk_depth;
  std::size_t entries = max_walk_entries;
  std::size_t files = max_walk_files;
};

// What a walk found, in the order it went: a folder's files before its subfolders' (breadth
// first, each folder in the order the system lists it).
struct walk_found {
  // UTF-8 paths of the files that may be pictures: a picture's extension, or none (chat programs
  // keep their stickers under bare names); what they hold is for the import to judge.
  std::vector<std::string> files;
  std::vector<std::string> refused; // one sentence per entry left out that may have been a picture
  std::size_t skipped = 0;          // files of other kinds (text, databases), left out unread
  bool truncated = false;           // a limit ended the walk or kept a folder unentered
};

// The files under `root` and its subfolders. Hidden entries (a leading '.') are passed over. A
// symbolic link is never followed: one whose target lies inside the tree is passed over (the
// target is walked by its own name), one that leads out of it, nowhere or round in a loop is
// refused. `skip_folder` (the folder the pictures go to) is not entered; neither is a folder
// met twice (a bind mount). A name that is not UTF-8 is refused, never handed on. Nothing is
// opened but folders, so a pipe or a device is never waited on. `stopped`, asked between
// folders, ends the walk early (the files found so far are kept). Fails when `root` is no folder.
[[nodiscard]] result<walk_found> walk_pictures(const std::string &root,
                                               const std::optional<std::string> &skip_folder,
                                               const std::function<bool()> &stopped = {},
                                               const walk_limits &limits = {});

} // namespace meme
