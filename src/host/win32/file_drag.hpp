#pragma once

#include "core/result.hpp"

#include <windows.h>

#include <objidl.h>

#include <string>

namespace meme::host {

// Native drags of picture files out of the window, begun at the page's request while the user
// holds the mouse button in the web view.

// A data object carrying one file as the shell drags files: CF_HDROP with its full path. The
// caller owns the one reference it comes with.
[[nodiscard]] result<IDataObject *> new_file_data_object(const std::string &utf8_path);

// Whether the primary mouse button is down now, wherever the pointer is.
[[nodiscard]] bool primary_button_held();

// Drags `data` from this thread, which is OLE-initialised and pumps messages, until the primary
// button is released over a drop target or anywhere else, or Esc cancels. Answers the effect the
// target chose: DROPEFFECT_NONE when nothing took the file.
[[nodiscard]] result<DWORD> drag_data_object(IDataObject *data);

} // namespace meme::host
