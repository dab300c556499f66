#pragma once

#include "facts/facts_index.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace meme {

// The facts indexes of the folders opened last, one per folder, shared by every reader.

// The index of `folder`, made the first time it is asked for, its facts kept in `file` (none: in
// memory only) and its pictures listed by `lister`; the few folders asked for last stay in
// memory.
[[nodiscard]] std::shared_ptr<picture_facts_index>
open_picture_facts(const std::string &folder, std::optional<std::filesystem::path> file,
                   const folder_lister &lister);

// The index of `folder` when one was opened; null otherwise.
[[nodiscard]] std::shared_ptr<picture_facts_index> find_picture_facts(const std::string &folder);

// The index of the folder that holds the picture at `path` directly (the path as the page has
// it: the folder's path joined with the name), with the picture's name; a null index otherwise.
struct facts_of_path {
  std::shared_ptr<picture_facts_index> index;
  std::string_view name; // within the path
};
[[nodiscard]] facts_of_path find_picture_facts_of(std::string_view path);

} // namespace meme
