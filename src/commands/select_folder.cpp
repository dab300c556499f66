#include "commands/select_folder.hpp"

#include "commands/settings.hpp"
#include "core/file_io.hpp"

namespace meme {

std::optional<std::string> select_folder(app_handle &app) {
  std::optional<std::string> start;
  // unreadable settings or a folder gone since: the chooser still opens, on the pictures folder
  if (auto saved = load_settings(app); saved && saved.value()) {
    const auto info = query_path(*saved.value());
    if (info && info->is_directory)
      start = std::move(saved.value());
  }
  return app.pick_folder(start);
}

} // namespace meme
