#pragma once

#include "commands/scan_folder.hpp"
#include "core/result.hpp"

#include <string>
#include <vector>

namespace meme {

// The compact JSON array of MemeFile objects, keys in the order name, path, is_tagged, tags.
// Written by hand: a scan's reply can hold a hundred thousand records.
[[nodiscard]] std::string meme_files_json(const std::vector<meme_file> &files);

// The reply of scan_folder, written straight from the listing: the same text as
// meme_files_json(scan_folder(folder_path)) and the same errors, without building records.
[[nodiscard]] result<std::string> scan_folder_json(const std::string &folder_path);

// The same records packed for the page, which expands them (ui/stores/packedReplies.ts): a JSON
// array of ASCII text, the folder with its separator first, then three items per picture: its
// name, and the start and end (UTF-16 offsets) of the text after its "taged" part, whose
// non-empty "_" parts are its tags; 0, 0 for a name that is not tagged. The path of a record is
// the folder followed by its name.
[[nodiscard]] result<std::string> scan_folder_packed(const std::string &folder_path);

} // namespace meme
