#pragma once

#include "core/result.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace meme {

// A scan's pictures as the page reads them (ui/bridge/scanListing.ts): a listing, in parts of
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

// Takes the listing's parts in order, each handed over; `last` on the final one.
using listing_sink = std::function<void(std::string part, bool last)>;

[[nodiscard]] result<void> scan_folder_listing_parts(const std::string &folder_path,
                                                     scan_part_sizes sizes,
                                                     const listing_sink &sink);

// The same listing in one part.
[[nodiscard]] result<std::string> scan_folder_listing(const std::string &folder_path);

} // namespace meme
