#pragma once

#include "commands/scan_folder.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace meme {

// The scan's reply as plain records, the form the listing replaced: what the benchmark measures
// the listing against.

// The compact JSON array of MemeFile objects, keys in the order name, path, is_tagged, tags,
// written by hand for speed; the same text as the general JSON writer.
[[nodiscard]] std::string meme_files_json(const std::vector<meme_file> &files);

// The reply of scan_folder, written straight from the listing: the same text as
// meme_files_json(scan_folder(folder_path)) and the same errors, without building records.
[[nodiscard]] result<std::string> scan_folder_json(const std::string &folder_path);

} // namespace meme
