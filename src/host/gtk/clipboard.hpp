#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"

#include <string>
#include <vector>

namespace meme::host {

// The desktop clipboard. Both run on the GTK main thread only. Whatever they offer is handed to
// the desktop's clipboard manager, where there is one, when the main loop ends.

// Offers the picture as image/png and image/bmp, each encoded once, on the first paste that asks
// for it, then as text/html: an <img> of the file it came from, for rich-text boxes. A failure
// carries a description.
[[nodiscard]] result<void> put_image_on_clipboard(media::rgba_image image,
                                                  const std::string &source_path);

// Offers an absolute path as the file itself: text/uri-list and x-special/gnome-copied-files,
// then text/html with an <img> of it.
[[nodiscard]] result<void> put_file_on_clipboard(const std::string &path);

// Offers absolute paths as one file list, in their order: text/uri-list and
// x-special/gnome-copied-files, then text/html with an <img> of each. A path that has no URI
// fails the whole offer, before the clipboard is touched.
[[nodiscard]] result<void> put_files_on_clipboard(const std::vector<std::string> &paths);

// Hands what this program offers on the clipboard to the desktop's clipboard manager, so a
// copied picture survives the window closing. Returns at once where no manager runs.
void hand_clipboard_to_manager();

} // namespace meme::host
