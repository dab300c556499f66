#pragma once

#include "core/os_error.hpp"

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace meme::testing_support {

// The system's texts for the failures the file tests provoke. Their wording differs between
// Windows and Wine; the codes do not.
inline std::string missing_file_text() {
  return os_error_text(ERROR_FILE_NOT_FOUND);
}
// A folder where a file is read or replaced.
inline std::string folder_in_the_way_text() {
  return os_error_text(ERROR_ACCESS_DENIED);
}
// A file with the read-only attribute, replaced.
inline std::string read_only_file_text() {
  return os_error_text(ERROR_ACCESS_DENIED);
}

// A folder's read-only attribute does not stop anyone writing in it.
inline bool folder_permissions_apply() {
  return false;
}

// Absolute paths of this system and the file URIs that name them in the thumbnail cache.
inline std::vector<std::pair<std::string, std::string>> thumbnail_uri_cases() {
  return {
      {"C:\\表情\\a b.png", "file:///C:/%E8%A1%A8%E6%83%85/a%20b.png"},
      {"D:/x/it's (1).jpg", "file:///D:/x/it's%20(1).jpg"},
      {"\\\\server\\share\\x.png", "file://server/share/x.png"},
  };
}

} // namespace meme::testing_support
