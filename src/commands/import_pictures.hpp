#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meme {

// What an import did, in the order the sources came.
struct import_outcome {
  std::vector<std::string> added;    // paths of the new files
  std::vector<std::string> existing; // pictures already in the folder with the same bytes
  std::vector<std::string> refused;  // one message per source that was not kept
  std::optional<std::string> text;   // the text offered, when nothing else was
};

// Sources beyond this many are refused: a drop of a whole disk is not a picture import.
inline constexpr std::size_t max_import_sources = 1000;

// Keeps the pictures of `sources` in `folder`. Picture data is written as it came when it is a
// PNG, GIF, JPEG or WebP and as PNG otherwise (a BMP, a bitmap without its file header), named
// "粘贴_YYYYMMDD_HHMMSS.<ext>" after `now`; a file keeps its name (with the extension its
// content asks for, when its own is not a picture's). A taken name gets " (2)", " (3)" before
// the extension, the stem cut short where that would make the name too long for the file
// system. Picture data over max_pasted_picture_bytes is refused as too large; data and files
// are kept only when they decode as the picture their first bytes say (media::check_picture).
// A picture whose bytes equal a picture of the folder is not written again: the
// outcome names that picture. Each file is written through a temporary file and a no-replace
// rename. Fails when the folder is not there, or when no source was kept (then the message
// says why, in the user's words); a source that was not kept otherwise goes to `refused`.
[[nodiscard]] result<import_outcome>
import_pictures(const std::string &folder, const picture_sources &sources, const std::tm &now);

// The name a file of `name` (its last component, as a drop or a file list gave it) is kept
// under, its content asking for `ext`: its own when the folder could list it as it is and this
// host's file systems take it (the checks every other name passes: no ':' naming a stream of
// another file, no reserved character, no trailing dot or blank on Windows), with `ext` added
// when it is no picture's name; otherwise the pasted name after `now`.
[[nodiscard]] std::string kept_file_name(std::string_view name, std::string_view ext,
                                         const std::tm &now);

// The clipboard's picture or files, read by the host, kept as above at the time of the call.
[[nodiscard]] result<import_outcome> import_clipboard(app_handle &app, const std::string &folder);

// What was last dropped on the window, taken from the host, kept as above.
[[nodiscard]] result<import_outcome> import_dropped(app_handle &app, const std::string &folder);

} // namespace meme
