#pragma once

#include "core/file_identity.hpp"
#include "core/result.hpp"

#include <string>

namespace meme {

// Moves the file at `path` into the system's trash (the desktop's trash folder on Linux, the
// recycle bin on Windows), from where the user can put it back. Never erases it: where the file's
// volume has no trash, it fails and the file stays where it was. The error carries the system's
// code and text.
[[nodiscard]] result<void> move_to_trash(const std::string &path);

// Error codes of restore_from_trash beside the system's own (which are never negative).
inline constexpr int not_in_trash = -1;        // no such file in the trash (emptied, put back)
inline constexpr int restore_unsupported = -2; // the system gives no way to put one back

// Puts the file that was trashed from `original_path` and still has `identity` back at that
// path, never replacing a file that bears its name meanwhile (is_already_exists() holds for the
// error's code then, and the file stays in the trash).
[[nodiscard]] result<void> restore_from_trash(const std::string &original_path,
                                              const file_identity &identity);

} // namespace meme
