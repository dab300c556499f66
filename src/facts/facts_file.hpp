#pragma once

#include "facts/picture_facts.hpp"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace meme {

// The facts of one folder's pictures as kept in the app data folder, one line a picture. A file
// that is missing, of another folder or of another form gives nothing; a damaged line is left
// out. What is lost that way is only looked at again.
[[nodiscard]] std::vector<picture_facts> read_facts_file(const std::filesystem::path &file,
                                                         std::string_view folder);

// The text of such a file.
[[nodiscard]] std::string facts_file_text(std::string_view folder,
                                          std::span<const picture_facts *const> facts);

// Replaces the file in one step (a temporary file renamed over it).
[[nodiscard]] bool write_facts_file(const std::filesystem::path &file, std::string_view folder,
                                    std::span<const picture_facts *const> facts);

} // namespace meme
