#include "core/new_file.hpp"

#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/os_error.hpp"

namespace meme {

result<std::string> write_new_file(std::string_view folder, std::string_view content,
                                   const std::function<std::string(int)> &name_for, int attempts) {
  auto temp = write_temporary_file(folder, content);
  if (!temp)
    return temp;
  result<void> moved = fail("no name was free");
  for (int n = 1; n <= attempts; ++n) {
    const std::string path = join_name(folder, name_for(n));
    moved = rename_no_replace(temp.value(), path);
    if (moved)
      return path;
    if (!is_already_exists(moved.error().code))
      break;
  }
  (void)remove_file(temp.value());
  return fail(std::move(moved).error());
}

} // namespace meme
