#include "commands/show_in_folder.hpp"

#include "core/file_io.hpp"

namespace meme {

result<void> show_in_folder(app_handle &app, const std::string &file_path) {
  if (file_path.find('\0') != std::string::npos || !query_path(file_path))
    return fail("File does not exist");
  return app.show_in_folder(file_path).transform_error(
      prefixed("Failed to open the file manager: "));
}

} // namespace meme
