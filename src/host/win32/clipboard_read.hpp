#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <windows.h>

#include <objidl.h>

#include <optional>
#include <string>
#include <string_view>

namespace meme::host {

// Reads what the clipboard offers an import: the files of CF_HDROP, else a picture as "GIF",
// "PNG", CF_DIBV5 or CF_DIB (the first of them it holds), else CF_UNICODETEXT. Opens the
// clipboard (retrying while another program holds it) and closes it again. A picture over
// max_pasted_picture_bytes (a file list over max_file_list_bytes) is refused by its GlobalSize,
// never copied; one within it is copied once, before the clipboard closes.
[[nodiscard]] result<picture_sources> read_clipboard_pictures();

// The same formats from a drop's data object, under the same limits; a picture's bytes stay in
// the memory the object handed over (no copy), released with the bytes.
[[nodiscard]] picture_sources sources_of_data_object(IDataObject *data);

// The UTF-8 paths of a CF_HDROP block (DROPFILES, then the names, wide or in the code page).
[[nodiscard]] std::vector<std::string> files_of_hdrop(std::string_view block);

} // namespace meme::host
