#pragma once

#include "commands/app_handle.hpp"
#include "commands/picture_outcomes.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace meme {

// One picture an undo puts back: where a step left it, the exact name it had before, and the
// identity (identity_text) of the file the step left there; none when the step could not know it.
struct name_restore {
  std::string file_path;
  std::string name;
  std::optional<std::string> identity;
};

// The error of a picture whose path holds another file than the one the step left there.
inline constexpr const char *replaced_since = "The file was replaced by another since";

// Gives each picture its old name back when the file at its path is still the one the step left
// (device, inode, size and modification time): another file there (written by another program
// under that name) is left alone. Never replaces a file. One outcome per request, in order, with
// the identity of the file at its path before the restore (the rename keeps it).
[[nodiscard]] picture_outcomes restore_names(const std::vector<name_restore> &restores);

// The command: `file_paths`, `names` and `identities` match one for one; then what follows every
// rename (follow_renames).
[[nodiscard]] result<picture_outcomes>
restore_names(app_handle &app, const std::vector<std::string> &file_paths,
              const std::vector<std::string> &names,
              const std::vector<std::optional<std::string>> &identities);

} // namespace meme
