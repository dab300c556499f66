#pragma once

#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace meme::testing_support {

// The system's texts for the failures the file tests provoke.
inline std::string missing_file_text() {
  return "No such file or directory (os error 2)";
}
// A folder where a file is read or replaced.
inline std::string folder_in_the_way_text() {
  return "Is a directory (os error 21)";
}
// A file whose write permission the user took away, replaced whoever this process runs as.
inline std::string read_only_file_text() {
  return "Permission denied (os error 13)";
}

// Whether taking the write bit from a folder stops this process from writing in it.
inline bool folder_permissions_apply() {
  return ::geteuid() != 0;
}

// Absolute paths of this system and the file URIs that name them in the thumbnail cache: GLib's
// escaping, so the desktop's file manager and this program share thumbnails.
inline std::vector<std::pair<std::string, std::string>> thumbnail_uri_cases() {
  return {
      {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
      {"/home/u/表情 包/50%#.png", "file:///home/u/%E8%A1%A8%E6%83%85%20%E5%8C%85/50%25%23.png"},
      {"/a/it's (1)!~*;.jpg", "file:///a/it's%20(1)!~*%3B.jpg"},
      {"/a/b\\c?.png", "file:///a/b%5Cc%3F.png"},
  };
}

} // namespace meme::testing_support
