#pragma once

#include "core/file_identity.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace meme {

// The identity of each file, none where it cannot be asked. A rename keeps the file's identity:
// the one asked before it is that of the file it left, and a file another program puts at the
// old path meanwhile is never taken for it.
[[nodiscard]] std::vector<std::optional<file_identity>>
identify_files(std::span<const std::string> file_paths);

} // namespace meme
