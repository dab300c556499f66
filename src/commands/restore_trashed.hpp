#pragma once

#include "commands/picture_outcomes.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace meme {

// Undo of a delete: each picture back from the trash under its name, never over another file;
// one outcome per picture (its path, or the sentence the page shows), with the identity of each
// file put back. `identities` (identity_text) match `file_paths` one for one.
[[nodiscard]] result<picture_outcomes>
restore_trashed(const std::vector<std::string> &file_paths,
                const std::vector<std::optional<std::string>> &identities);

} // namespace meme
