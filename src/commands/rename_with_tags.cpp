#include "commands/rename_with_tags.hpp"

#include "commands/follow_renames.hpp"
#include "commands/tagged_name.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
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

// Longest name every host takes: 255 bytes of UTF-8 are at most 255 UTF-16 units.
constexpr std::size_t longest_name = 255;

} // namespace

result<std::string> move_to_temporary_name(const std::string &from, std::string_view dir,
                                           std::string_view name) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  result<void> moved;
  // A name that is taken is passed over for another.
  for (int attempt = 0; attempt < 8; ++attempt) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "rename-%08llx-",
                  static_cast<unsigned long long>(rng() & 0xffffffffu));
    std::string temp_name = prefix;
    if (temp_name.size() + name.size() <= longest_name) {
      temp_name.append(name);
    } else {
      // Too long with the prefix: the extension alone keeps it a picture.
      const std::size_t dot = name.rfind('.');
      temp_name.pop_back();
      temp_name.append(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
    }
    std::string temp = join_name(dir, temp_name);
    moved = rename_no_replace(from, temp);
    if (moved)
      return temp;
    if (!is_already_exists(moved.error().code))
      break;
  }
  return fail(prefixed("Failed to rename file: ")(moved.error()));
}

result<void> move_from_temporary_name(const std::string &temp, const std::string &to,
                                      const std::string &from) {
  auto moved = rename_no_replace(temp, to).transform_error(prefixed("Failed to rename file: "));
  if (moved)
    return {};
  // Another entry bears the new name after all (a hard link): put the file back.
  if (auto back = rename_no_replace(temp, from); !back)
    return fail({moved.error().code, moved.error().message + "; the picture stays at " + temp +
                                         ", moving it back to " + from +
                                         " failed: " + back.error().message});
  return moved;
}

result<std::string> rename_to_name(const std::string &file_path, std::string_view new_name) {
  if (file_path.find('\0') != std::string::npos)
    return fail("File does not exist");
  // Whether the picture is there is asked only where the rename does not go ahead: a pass over
  // thousands of pictures saves a lookup of each path. A missing picture is reported first.
  const auto refuse = [&](error_info error) -> failure {
    return fail(query_path(file_path) ? std::move(error) : error_info{0, "File does not exist"});
  };

  const auto [dir, old_name] = split_last_component(file_path);
  if (old_name.empty() || old_name == "." || old_name == "..")
    return refuse({0, "Invalid filename"});
  // Either separator, on every host: a name carried from one system to another stays one name.
  // A NUL would cut the name short in the system call.
  if (new_name.empty() || new_name == "." || new_name == ".." ||
      new_name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
    return refuse({0, "Invalid filename"});
  // Refused before the system sees it: no host may cut the name short instead.
  if (auto fits = check_file_name_length(new_name); !fits)
    return refuse(fits.error());
  if (const int code = refused_name_code(new_name); code != 0)
    return refuse(prefixed("Failed to rename file: ")(os_error(code)));

  const std::string new_path = join_name(dir, new_name);
  if (new_name == old_name)
    return query_path(file_path) ? result<std::string>(new_path) : fail("File does not exist");

  auto renamed = rename_no_replace(file_path, new_path);
  if (!renamed && !query_path(file_path))
    return fail("File does not exist");
  if (!renamed && is_already_exists(renamed.error().code) && is_same_file(file_path, new_path)) {
    // The new name differs in letter case alone, and the folder ignores letter case.
    if (rename_letter_case(file_path, new_path))
      return new_path;
    return move_to_temporary_name(file_path, dir, old_name)
        .and_then([&](const std::string &temp) {
          return move_from_temporary_name(temp, new_path, file_path);
        })
        .transform([&] { return new_path; });
  }
  return renamed.transform_error(prefixed("Failed to rename file: ")).transform([&] {
    return new_path;
  });
}

result<std::string> rename_with_tags(const std::string &file_path,
                                     const std::vector<std::string> &tags) {
  // A path without a name of its own is refused by the rename itself.
  return rename_to_name(file_path, build_tagged_name(split_last_component(file_path).name, tags));
}

result<std::string> rename_with_tags(app_handle &app, const std::string &file_path,
                                     const std::vector<std::string> &tags) {
  auto renamed = rename_with_tags(file_path, tags);
  follow_renames(app, {file_path}, {renamed});
  return renamed;
}

} // namespace meme
