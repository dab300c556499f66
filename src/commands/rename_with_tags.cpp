#include "commands/rename_with_tags.hpp"

#include "commands/tagged_name.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "core/path_style.hpp"

#include <cstdio>
#include <random>
#include <string_view>

namespace meme {

namespace {

struct split_path {
  std::string_view dir;  // without the separators in front of the name; a root keeps its own
  std::string_view name; // empty when the path has no last component
};

split_path split_last_component(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && is_path_separator(path[end - 1]))
    --end;
  // A drive or a share is not a file name: "C:\" has no last component.
  const std::size_t root = root_name_length(path);
  if (end <= root)
    return {path, {}};
  std::size_t start = end;
  while (start > root && !is_path_separator(path[start - 1]))
    --start;
  std::size_t dir_end = start;
  while (dir_end > root + 1 && is_path_separator(path[dir_end - 1]))
    --dir_end;
  return {path.substr(0, dir_end), path.substr(start, end - start)};
}

// Renames a file whose new name the file system already resolves to the file itself (a change
// of letter case on a case-insensitive folder): by way of a free temporary name.
int rename_same_file(const std::string &from, const std::string &to, std::string_view dir) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char temp_name[40];
  std::snprintf(temp_name, sizeof temp_name, ".rename-%016llx.tmp",
                static_cast<unsigned long long>(rng()));
  std::string temp(dir);
  if (!temp.empty() && !ends_with_separator(temp))
    temp.push_back(path_separator);
  temp.append(temp_name);

  if (const int err = rename_no_replace(from, temp); err != 0)
    return err;
  const int err = rename_no_replace(temp, to);
  // Another entry bears the new name after all (a hard link): put the file back.
  if (err != 0)
    (void)rename_no_replace(temp, from);
  return err;
}

} // namespace

result<std::string> rename_with_tags(const std::string &file_path,
                                     const std::vector<std::string> &tags) {
  if (file_path.find('\0') != std::string::npos || !query_path(file_path))
    return fail("File does not exist");

  const auto [dir, old_name] = split_last_component(file_path);
  if (old_name.empty() || old_name == "." || old_name == "..")
    return fail("Invalid filename");

  const std::string new_name = build_tagged_name(old_name, tags);
  // Either separator, on every host: a name carried from one system to another stays one name.
  // A NUL would cut the name short in the system call.
  if (new_name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    return fail("Invalid filename");

  std::string new_path(dir);
  if (!new_path.empty() && !ends_with_separator(new_path))
    new_path.push_back(path_separator);
  new_path.append(new_name);

  if (new_name == old_name)
    return new_path;

  int err = rename_no_replace(file_path, new_path);
  if (is_already_exists(err) && is_same_file(file_path, new_path))
    err = rename_same_file(file_path, new_path, dir);
  if (err != 0)
    return fail("Failed to rename file: " + os_error_text(err));
  return new_path;
}

} // namespace meme
