#pragma once

#include "core/file_identity.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>

namespace meme {

// Moves the picture at `file_path` into the system's trash, from where the user can put it back;
// never erases it. Answers the identity of the file that went, by which an undo finds it there.
// `spare_identity` (identity_text of a picture kept): a name that leads to that file, a link to it
// or a hard link of it, is refused, since it is no copy of the kept picture but the picture itself.
// The errors are the sentences the page shows after a failed delete.
[[nodiscard]] result<file_identity>
trash_picture(const std::string &file_path,
              const std::optional<std::string> &spare_identity = std::nullopt);

// Puts the picture trashed from `file_path` with `identity` (identity_text) back under its name,
// never over a file that bears it now. The errors are the sentences the page shows.
[[nodiscard]] result<void> restore_trashed_picture(const std::string &file_path,
                                                   const std::string &identity);

} // namespace meme
