#pragma once

#include "bridge/reply.hpp"
#include "commands/scan_folder.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace meme {

// The compact JSON array of MemeFile objects, keys in the order name, path, is_tagged, tags.
// Written by hand: a scan's reply can hold a hundred thousand records.
[[nodiscard]] std::string meme_files_json(const std::vector<meme_file> &files);

// The reply of scan_folder, written straight from the listing: the same text as
// meme_files_json(scan_folder(folder_path)) and the same errors, without building records.
[[nodiscard]] result<std::string> scan_folder_json(const std::string &folder_path);

// A scan's pictures as the page reads them (ui/stores/packedReplies.ts): a listing, in parts of
// `first` pictures, then twice as many each time up to `most`. A part is an opening line of JSON,
// [count] (in the first part [count, folder with its separator]), then the names of its pictures
// as listed, joined by "/" (which no name holds), then four ASCII characters a picture: the start
// and end, in UTF-16 units, of the name's text after its "taged" part, whose non-empty "_" parts
// are its tags, each as two base-64 digits from '0'; "0000" for a name that is not tagged. The
// path of a picture is the folder followed by its name. Errors are those of scan_folder; a failure
// after some parts were sent comes as the result.
struct scan_part_sizes {
  std::size_t first;
  std::size_t most;
};
[[nodiscard]] result<void> scan_folder_listing_parts(const std::string &folder_path,
                                                     scan_part_sizes sizes, const part_sink &sink);

// The same listing in one part.
[[nodiscard]] result<std::string> scan_folder_listing(const std::string &folder_path);

} // namespace meme
