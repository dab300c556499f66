#pragma once

#include <string>

namespace meme {

// What rename_no_replace falls back to where the file system refuses RENAME_NOREPLACE.
[[nodiscard]] int rename_no_replace_by_link(const std::string &from, const std::string &to);

} // namespace meme
