#pragma once

#include "core/result.hpp"

#include <string>
#include <string_view>

namespace meme {

// The text after the last "." of a file name, case kept; none when the name has no "." or its
// last "." is its first character (".png" is a hidden file, not a PNG).
[[nodiscard]] std::string_view name_extension(std::string_view name);

// The extension of a path's last component, lower-cased in ASCII. Comparing with a known ASCII
// extension this way is enough: the extensions the program knows are plain ASCII letters.
[[nodiscard]] std::string path_extension_lower(std::string_view path);

// Whether two texts are equal once 'A'-'Z' are lower-cased; other bytes compare as they are.
[[nodiscard]] bool ascii_iequals(std::string_view a, std::string_view b);

// A folder as the front of its files' paths: the folder with this host's separator after it,
// unless it ends in one already or is empty (a name alone stays a name alone).
[[nodiscard]] std::string folder_prefix(std::string_view folder);

// UTF-16 code units of valid UTF-8 text: how the page and Windows count.
[[nodiscard]] std::size_t utf16_length(std::string_view text);

// The path of `name` inside `folder`: folder_prefix(folder) followed by the name.
[[nodiscard]] std::string join_name(std::string_view folder, std::string_view name);

// `stem` followed by `tail` (" (2).png"), the stem cut short by whole characters where the name
// would pass this host's limit (longest_file_name as file_name_length counts it); the tail stays
// whole. A stem that is not UTF-8 is cut by bytes.
[[nodiscard]] std::string name_within_limit(std::string_view stem, std::string_view tail);

// Refuses a name longer than this host's file systems take (file_name_length against
// longest_file_name), saying by how much; a name is never cut short.
[[nodiscard]] result<void> check_file_name_length(std::string_view name);

} // namespace meme
