#pragma once

#include "commands/app_handle.hpp"
#include "facts/facts_registry.hpp"

#include <memory>
#include <string>

namespace meme {

// The facts index of the folder the page shows, opened when its watch is asked for and kept
// under picture_facts/<md5 of the folder>.txt in the app data folder; the few folders asked for
// last stay in memory.
[[nodiscard]] std::shared_ptr<picture_facts_index> open_folder_facts(app_handle &app,
                                                                    const std::string &folder);
// The same with the facts kept in `file` (none: in memory only).
[[nodiscard]] std::shared_ptr<picture_facts_index>
open_folder_facts(const std::string &folder, std::optional<std::filesystem::path> file);

// The index of `folder` when one was opened; null otherwise.
[[nodiscard]] std::shared_ptr<picture_facts_index> find_folder_facts(const std::string &folder);

// The folder's pictures as scan_folder lists them, each with the identity of the file it leads
// to; nullopt when the folder cannot be read or `stopped` said so.
[[nodiscard]] std::optional<std::vector<listed_picture>>
list_folder_pictures(const std::string &folder, const std::function<bool()> &stopped);

} // namespace meme
