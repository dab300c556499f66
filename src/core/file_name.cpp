#include "core/file_name.hpp"

#include "core/path_style.hpp"

#include <algorithm>
#include <string>

namespace meme {

namespace {

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string_view name_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return {};
  return name.substr(dot + 1);
}

std::string path_extension_lower(std::string_view path) {
  std::string ext(name_extension(last_component(path)));
  std::ranges::transform(ext, ext.begin(), ascii_lower);
  return ext;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  // Every byte but a continuation byte starts a unit; a four-byte sequence needs two.
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    units += static_cast<std::size_t>((b & 0xC0) != 0x80) + static_cast<std::size_t>(b >= 0xF0);
  }
  return units;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string folder_prefix(std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.empty() && !ends_with_separator(prefix))
    prefix.push_back(path_separator);
  return prefix;
}

std::string join_name(std::string_view folder, std::string_view name) {
  std::string path = folder_prefix(folder);
  path.append(name);
  return path;
}

std::string name_within_limit(std::string_view stem, std::string_view tail) {
  std::string name(stem);
  name.append(tail);
  std::size_t cut = stem.size();
  while (cut > 0 && file_name_length(name) > longest_file_name) {
    // back to the first byte of the last character
    do
      --cut;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80);
    name.assign(stem.substr(0, cut)).append(tail);
  }
  return name;
}

result<void> check_file_name_length(std::string_view name) {
  const std::size_t length = file_name_length(name);
  if (length <= longest_file_name)
    return {};
  const std::size_t over = length - longest_file_name;
  return fail("File name too long: " + std::to_string(length) + " " +
              std::string(file_name_length_unit) + "s, " + std::to_string(over) +
              " over the limit of " + std::to_string(longest_file_name));
}

} // namespace meme
