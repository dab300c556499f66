#pragma once

#include "core/result.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace meme {

// When each picture of a folder was last written, for the search view's order by 最近添加. Apart
// from the scan, which asks nothing of the entries it lists, and asked only while that order is
// chosen: a query of every entry would triple the scan.
struct picture_times {
  // the names as the scan lists them, joined by "/" (which no name holds)
  std::string names;
  // milliseconds since 1970 (UTC), one for each name, in order
  std::vector<std::int64_t> modified_ms;
};

// The pictures directly in `folder_path`, links followed; one gone meanwhile is left out. Errors
// are those of scan_folder.
[[nodiscard]] result<picture_times> list_picture_times(const std::string &folder_path);

} // namespace meme
