#pragma once

#include "core/result.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace meme {

// One picture of the chosen folder (MemeFile on the page).
struct meme_file {
  std::string name;
  std::string path;
  bool is_tagged = false;
  std::vector<std::string> tags;
};

// A picture as the listing meets it; the views are valid while the visitor runs.
struct picture_entry {
  std::string_view folder; // the folder path exactly as the caller gave it
  bool add_separator;      // whether a separator goes between folder and name
  std::string_view name;
};

// Whether a file name's extension marks a picture (png, jpg, jpeg, gif, webp, bmp in any case).
[[nodiscard]] bool is_picture_name(std::string_view name);

// Calls `visit` for each picture directly in `folder_path`, in the order the system lists
// them. On failure some pictures may have been visited: the caller drops what it gathered.
[[nodiscard]] result<void>
for_each_picture(const std::string &folder_path,
                 const std::function<void(const picture_entry &)> &visit);

// The pictures directly in `folder_path`, in the order the system lists them.
[[nodiscard]] result<std::vector<meme_file>> scan_folder(const std::string &folder_path);

} // namespace meme
