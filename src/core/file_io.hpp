#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace meme {

// Reads a whole file and checks that it is UTF-8. Errors: the system's text, or a sentence
// saying that the content is not valid UTF-8.
[[nodiscard]] result<std::string> read_utf8_file(const std::filesystem::path &file);

// Replaces a file's content in one step: a temporary file in the same folder, flushed to disk,
// renamed over the old one. On failure the old content stays. Errors: the system's text.
[[nodiscard]] result<void> replace_file_atomically(const std::filesystem::path &file,
                                                   std::string_view content);

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Renames `from` to `to` but never replaces an existing entry, even one that another program
// creates at the same moment. Returns 0, or the errno of the failure (EEXIST: target exists).
[[nodiscard]] int rename_no_replace(const std::string &from, const std::string &to);

// What rename_no_replace falls back to where the file system refuses RENAME_NOREPLACE.
[[nodiscard]] int rename_no_replace_by_link(const std::string &from, const std::string &to);

// Whether two paths are one file (device and inode), links themselves compared, not followed.
[[nodiscard]] bool is_same_file(const std::string &a, const std::string &b);

} // namespace meme
