#include "commands/copy_files.hpp"

#include "core/path_style.hpp"
#include "core/regular_file.hpp"

namespace meme {

result<void> copy_files(app_handle &app, const std::vector<std::string> &file_paths) {
  if (file_paths.empty())
    return fail("No file to copy");
  for (const auto &path : file_paths) {
    if (path.find('\0') != std::string::npos)
      return fail("File does not exist");
    // opened, not read: a pipe or a folder under a picture's name is never offered as a file
    auto opened = open_regular_file(path);
    if (!opened)
      return fail(std::string(last_component(path)) + ": " + opened.error);
  }
  return app.copy_files_to_clipboard(file_paths)
      .transform_error(prefixed("Failed to copy files: "));
}

} // namespace meme
