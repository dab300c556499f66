#pragma once

#include "core/result.hpp"

#include <optional>
#include <string>

namespace meme {

// Moves the picture at `file_path` into the system's trash, from where the user can put it back;
// never erases it. The errors are the sentences the page shows after a failed delete.
// `spare_identity` (identity_text of a picture kept): a name that leads to that file, a link to it
// or a hard link of it, is refused, since trashing it would take the kept picture along.
[[nodiscard]] result<void>
trash_picture(const std::string &file_path,
              const std::optional<std::string> &spare_identity = std::nullopt);

} // namespace meme
