#pragma once

#include "core/result.hpp"

#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace meme::host {

// Asks the file manager on `bus` to open the folder of the file at `path` (absolute, UTF-8)
// with the file selected: org.freedesktop.FileManager1.ShowItems. Fails with the bus's text
// where no file manager answers.
[[nodiscard]] result<void> show_items_on_bus(GDBusConnection *bus, const std::string &path);

// The same on the session bus; where that fails, the folder itself opened with the desktop's
// handler for its URI. Blocks the calling thread for the bus's answer; no GTK call, so any
// thread may call it.
[[nodiscard]] result<void> show_in_file_manager(const std::string &path);

} // namespace meme::host
