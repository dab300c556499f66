#include "commands/watch_folder.hpp"

#include "commands/folder_facts.hpp"
#include "core/file_io.hpp"

namespace meme {

result<void> watch_folder(app_handle &app, const std::optional<std::string> &folder_path) {
  if (folder_path) {
    // A path with a NUL byte would be cut short by the system and name another folder.
    const auto info =
        folder_path->find('\0') == std::string::npos ? query_path(*folder_path) : std::nullopt;
    if (!info || !info->is_directory) {
      (void)app.watch_folder(std::nullopt);
      return fail("Folder does not exist");
    }
    // before the watch, which tells the index that its folder is watched from now on
    (void)open_folder_facts(app, *folder_path);
  }
  return app.watch_folder(folder_path);
}

} // namespace meme
