#pragma once

#include "host/gtk/ui_queue.hpp"

#include <optional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace meme::host {

// Opens a folder chooser modal for `owner` on the main thread, showing `start_folder` (nullopt:
// the user's pictures folder, else the home folder), and blocks the calling worker until it
// closes; must never be called on the main thread. The chosen folder's path; nullopt when the
// user cancelled or the path is not valid UTF-8.
[[nodiscard]] std::optional<std::string>
pick_folder_blocking(GtkWindow *owner, const std::optional<std::string> &start_folder,
                     ui_queue &ui);

} // namespace meme::host
