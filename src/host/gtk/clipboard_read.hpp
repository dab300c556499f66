#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string_view>

typedef struct _GtkSelectionData GtkSelectionData;

namespace meme::host {

// The targets an import takes, in the order it prefers them: the files themselves, then a
// picture in a format that keeps it whole (a GIF its animation), a bitmap last.
inline constexpr std::string_view file_targets[] = {"x-special/gnome-copied-files",
                                                    "text/uri-list"};
inline constexpr std::string_view picture_targets[] = {"image/gif", "image/png", "image/webp",
                                                       "image/jpeg", "image/bmp"};

// Reads what the clipboard offers an import: its local files, else its picture, else its text.
// Main thread only; it turns the main loop while the clipboard's owner answers.
[[nodiscard]] result<picture_sources> read_clipboard_pictures();

// The local files of a uri list or of x-special/gnome-copied-files ("copy" or "cut", then one
// URI a line); URIs that name no file of this machine (another host's among them) are passed
// over.
[[nodiscard]] std::vector<std::string> files_of_uri_lines(std::string_view text);

// What one selection of an import target holds: files or a picture. A picture over
// max_pasted_picture_bytes (or a file list over max_file_list_bytes) is refused by its length
// and never copied; a picture within it is kept in one copy of the selection.
[[nodiscard]] picture_sources sources_of_selection(const GtkSelectionData *selection);

} // namespace meme::host
