#pragma once

#include "core/result.hpp"

#include <string>
#include <vector>

namespace meme {

// Gives the picture at `file_path` the name that carries `tags`, in its own folder; answers the
// new path. Never replaces another file.
[[nodiscard]] result<std::string> rename_with_tags(const std::string &file_path,
                                                   const std::vector<std::string> &tags);

} // namespace meme
