#include "commands/scan_folder.hpp"

#include "commands/tagged_name.hpp"
#include "core/dir_reader.hpp"
#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "core/path_style.hpp"

#include <algorithm>

#include <sys/stat.h>

namespace meme {

bool is_picture_name(std::string_view name) {
  const auto ext = name_extension(name);
  if (ext.size() < 3 || ext.size() > 4)
    return false;
  // ASCII folding suffices: no non-ASCII text lower-cases to one of these six extensions.
  char lower[4];
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  const std::string_view e(lower, ext.size());
  return e == "png" || e == "jpg" || e == "jpeg" || e == "gif" || e == "webp" || e == "bmp";
}

result<void> for_each_picture(const std::string &folder_path,
                              const std::function<void(const picture_entry &)> &visit) {
  // A path with a NUL byte would be cut short by the system and name another folder.
  struct stat st {};
  if (folder_path.find('\0') != std::string::npos || ::stat(folder_path.c_str(), &st) != 0)
    return fail("Folder does not exist");

  dir_reader reader;
  if (const int err = reader.open(folder_path); err != 0)
    return fail("Failed to read folder: " + os_error_text(err));

  picture_entry picture{folder_path, !ends_with_separator(folder_path), {}};
  dir_reader::entry e{};
  while (reader.next(e)) {
    // Name tests first: they cost nothing, and only links and untyped entries need a stat.
    // A name that is not UTF-8 cannot travel in JSON.
    if (!is_picture_name(e.name) || !is_valid_utf8(e.name))
      continue;
    if (reader.is_directory(e).value_or(true))
      continue;
    picture.name = e.name;
    visit(picture);
  }
  if (reader.error() != 0)
    return fail("Failed to read entry: " + os_error_text(reader.error()));
  return {};
}

result<std::vector<meme_file>> scan_folder(const std::string &folder_path) {
  std::vector<meme_file> files;
  // A folder's size grows with its entries' names; erring large costs only address space.
  if (struct stat st{}; ::stat(folder_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    files.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size) / 32, 1u << 20));
  auto listed = for_each_picture(folder_path, [&](const picture_entry &p) {
    meme_file &f = files.emplace_back();
    f.name.assign(p.name);
    f.path.reserve(p.folder.size() + 1 + p.name.size());
    f.path.append(p.folder);
    if (p.add_separator)
      f.path.push_back(path_separator);
    f.path.append(p.name);
    f.tags = parse_tags_from_name(p.name);
    f.is_tagged = !f.tags.empty() || is_tagged_name(p.name);
  });
  if (!listed)
    return failure{listed.error()};
  return files;
}

} // namespace meme
