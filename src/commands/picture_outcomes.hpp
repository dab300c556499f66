#pragma once

#include "core/file_identity.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace meme {

// One outcome per picture of a batch, in order: its path or the error, and the identity of the
// file left at the path (for the undo journal), none where it could not be asked.
struct picture_outcomes {
  std::vector<result<std::string>> paths;
  std::vector<std::optional<file_identity>> identities;
};

} // namespace meme
