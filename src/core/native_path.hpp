#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace meme {

// Paths are UTF-8 text everywhere in the program. std::filesystem::path converts char text
// with the ANSI code page on Windows, so every conversion between the two goes through these.
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view utf8);
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path &path);

} // namespace meme
