#include "commands/scan_folder.hpp"

#include "commands/tagged_name.hpp"
#include "core/dir_reader.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"
#include "core/os_error.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace meme {

namespace {

std::uint32_t load4(const char *p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Whether four bytes are one of the given texts in any ASCII case. OR-ing 0x20 folds only
// 'A'-'Z' onto the letters compared with; a "." among them is checked before.
template <std::size_t... N> bool is_one_of(const char *p, const char (&...exts)[N]) {
  const std::uint32_t folded = load4(p) | load4("    ");
  return ((folded == load4(exts)) | ...); // no branch per extension
}

} // namespace

bool is_picture_name(std::string_view name) {
  // name_extension()'s rule, read from the end without a search: this runs for every entry.
  // ASCII folding suffices: no non-ASCII text lower-cases to one of these six extensions.
  const std::size_t n = name.size();
  const char *const data = name.data();
  if (n >= 5 && data[n - 4] == '.')
    return is_one_of(data + n - 4, ".png", ".jpg", ".gif", ".bmp");
  if (n >= 6 && data[n - 5] == '.')
    return is_one_of(data + n - 4, "jpeg", "webp");
  return false;
}

result<void> picture_listing::open(const std::string &folder_path) {
  // A path with a NUL byte would be cut short by the system and name another folder.
  const auto folder =
      folder_path.find('\0') == std::string::npos ? query_path(folder_path) : std::nullopt;
  if (!folder)
    return fail("Folder does not exist");
  if (auto opened = m_reader.open(folder_path); !opened)
    return opened.transform_error(prefixed("Failed to read folder: "));
  m_folder_size = folder->size;
  return {};
}

bool picture_listing::next(std::string_view &name) {
  dir_reader::entry e{};
  while (m_reader.next(e)) {
    // The name first: it costs nothing, and only links and untyped entries need a stat.
    if (is_picture_name(e.name) && !m_reader.is_directory(e).value_or(true)) {
      name = e.name;
      return true;
    }
  }
  return false;
}

result<void> picture_listing::finish() const {
  return os_status(m_reader.error()).transform_error(prefixed("Failed to read entry: "));
}

meme_file picture_record(std::string_view prefix, std::string_view name) {
  meme_file f;
  f.name.assign(name);
  f.path.reserve(prefix.size() + name.size());
  f.path.append(prefix).append(name);
  f.tags = parse_tags_from_name(name);
  f.is_tagged = !f.tags.empty() || is_tagged_name(name);
  return f;
}

result<std::vector<meme_file>> scan_folder(const std::string &folder_path) {
  picture_listing pictures;
  if (auto opened = pictures.open(folder_path); !opened)
    return failure{opened.error()};
  const std::string prefix = folder_prefix(folder_path);
  std::vector<meme_file> files;
  // A folder's size grows with its entries' names; erring large costs only address space.
  files.reserve(
      static_cast<std::size_t>(std::min<std::uint64_t>(pictures.folder_size() / 32, 1u << 20)));
  for (std::string_view name; pictures.next(name);) {
    if (!is_utf8(name))
      continue; // cannot travel in JSON
    files.push_back(picture_record(prefix, name));
  }
  if (auto listed = pictures.finish(); !listed)
    return failure{listed.error()};
  return files;
}

} // namespace meme
