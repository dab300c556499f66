#include "commands/start_file_drag.hpp"

#include "core/file_io.hpp"

namespace meme {

result<void> start_file_drag(app_handle &app, const std::string &file_path) {
  if (file_path.find('\0') != std::string::npos)
    return fail("File does not exist");
  const auto info = query_path(file_path);
  if (!info)
    return fail("File does not exist");
  // a drop of a folder or a device would hand over something else than a picture
  if (!info->is_regular)
    return fail("Not a regular file");
  return app.start_file_drag(file_path).transform_error(prefixed("Failed to start the drag: "));
}

} // namespace meme
