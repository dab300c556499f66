#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace meme::host {

// The Windows clipboard. Each call opens it (retrying while another program holds it), empties
// it, stores its formats in order and closes it; a failure carries a description.

// The picture as the registered format "PNG", then as CF_DIB (24 bits, over white, for readers
// that ignore alpha), as CF_DIBV5 (32 bits with alpha), and as "HTML Format": an <img> of the
// file at `source_path`, for rich-text boxes.
[[nodiscard]] result<void> put_image_on_clipboard(const media::rgba_image &image,
                                                  const std::string &source_path);

// The file itself, as the shell copies files: CF_HDROP, then "Preferred DropEffect" = copy,
// then "HTML Format" with an <img> of the file (a GIF keeps its animation there too).
[[nodiscard]] result<void> put_file_on_clipboard(const std::string &utf8_path);

// Several files as one list, in their order, as the shell copies a selection: CF_HDROP naming
// them all, "Preferred DropEffect" = copy, and "HTML Format" with an <img> of each. A path that
// cannot be used fails the whole list, before the clipboard is touched.
[[nodiscard]] result<void> put_files_on_clipboard(const std::vector<std::string> &utf8_paths);

// CF_HDROP's content for the one file: a DROPFILES header and its full path, wide. What the
// clipboard and a drag of the file carry.
[[nodiscard]] result<std::string> file_drop_list(const std::string &utf8_path);

namespace detail {
// SetClipboardData as the calls above reach it: tests put one in place that refuses a format.
using set_clipboard_data_call = HANDLE(WINAPI *)(UINT format, HANDLE memory);
extern set_clipboard_data_call set_clipboard_data;
} // namespace detail

} // namespace meme::host
