#pragma once

#include "commands/picture_outcomes.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace meme {

// Undo of an import: each copy it added goes to the system's trash, but only while its path
// still holds the very file the import made, unchanged (`identities`, identity_text, one for
// one with `file_paths`): a copy another program changed, replaced or moved stays. One outcome
// per picture (its path, or the sentence the page shows), with the identity of what went.
[[nodiscard]] result<picture_outcomes>
trash_imported(const std::vector<std::string> &file_paths,
               const std::vector<std::optional<std::string>> &identities);

} // namespace meme
