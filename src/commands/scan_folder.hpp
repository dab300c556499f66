#pragma once

#include "core/dir_reader.hpp"
#include "core/result.hpp"

#include <cstdint>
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

// Whether a file name's extension marks a picture (png, jpg, jpeg, gif, webp, bmp in any case).
[[nodiscard]] bool is_picture_name(std::string_view name);

// The pictures directly in one folder, one at a time, in the order the system lists them.
class picture_listing {
public:
  // Fails with "Folder does not exist" or "Failed to read folder: " and the system's text.
  [[nodiscard]] result<void> open(const std::string &folder_path);

  // The next file with a picture's extension, links followed; false at the end or on a
  // failure. The name is valid until the next call and not yet checked for UTF-8: callers
  // check it while they copy it.
  [[nodiscard]] bool next(std::string_view &name);

  // After next() answered false: "Failed to read entry: " and the system's text, if it failed.
  [[nodiscard]] result<void> finish() const;

  // The folder's own size in bytes as the system reports it: it grows with the entries' names.
  [[nodiscard]] std::uint64_t folder_size() const { return m_folder_size; }

private:
  dir_reader m_reader;
  std::uint64_t m_folder_size = 0;
};

// The pictures directly in `folder_path`, in the order the system lists them.
[[nodiscard]] result<std::vector<meme_file>> scan_folder(const std::string &folder_path);

// The record of the picture `name` (valid UTF-8) in the folder whose paths start with `prefix`
// (folder_prefix of the folder), as scan_folder makes it.
[[nodiscard]] meme_file picture_record(std::string_view prefix, std::string_view name);

} // namespace meme
