#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meme {

// A folder where a chat program keeps the stickers its user saved, found on this machine.
struct sticker_folder {
  std::string name; // the program's, as the page names it ("QQ")
  std::string path; // UTF-8
};

// The folders the candidates are looked for under; missing ones are passed over.
struct sticker_roots {
  std::optional<std::filesystem::path> documents; // the user's documents folder (Windows)
  std::optional<std::filesystem::path> home;      // the home folder (Linux: wine prefixes)
  std::optional<std::filesystem::path> config;    // $XDG_CONFIG_HOME, else ~/.config (Linux)
};

// Where a program keeps them: under which root, then path components, where "*" stands for any
// one subfolder (an account, a user of a wine prefix).
struct sticker_candidate {
  std::string_view name;
  enum class root { documents, home, config } under;
  std::string_view pattern; // components joined by '/'
};

// This host's roots (documents on Windows; home and config on Linux).
[[nodiscard]] sticker_roots this_user_sticker_roots();

// The candidates in the order they are offered, each checked only for being there: no folder
// is read but to find the subfolders a "*" stands for (at most a few dozen each).
[[nodiscard]] std::vector<sticker_folder> find_sticker_folders(const sticker_roots &roots);

} // namespace meme
