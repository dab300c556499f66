#include "commands/tagged_name.hpp"

#include <algorithm>
#include <cstring>

namespace meme {

namespace {

constexpr std::string_view marker = "taged";

// The name up to its last "."; the whole name when it has none.
std::string_view stem_of(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// Offset of the first part of the stem that is exactly "taged", or npos. One pass, no calls:
// names are short and this runs for every picture of a scan.
std::size_t marker_part(std::string_view stem) {
  const char *const data = stem.data();
  const std::size_t size = stem.size();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i != size && data[i] != '_')
      continue;
    if (i - start == marker.size() && std::memcmp(data + start, marker.data(), 5) == 0)
      return start;
    start = i + 1;
  }
  return std::string_view::npos;
}

} // namespace

std::string_view name_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..")
    return {};
  return name.substr(dot + 1);
}

bool is_tagged_name(std::string_view name) {
  // A plain loop: for names this short it beats the library's search, which calls memchr.
  if (name.size() < marker.size())
    return false;
  const char *const last = name.data() + name.size() - marker.size();
  for (const char *p = name.data(); p <= last; ++p)
    if (*p == 't' && std::memcmp(p, marker.data(), marker.size()) == 0)
      return true;
  return false;
}

std::string_view tag_text(std::string_view name) {
  const auto stem = stem_of(name);
  const auto at = marker_part(stem);
  if (at == std::string_view::npos || at + marker.size() == stem.size())
    return {};
  return stem.substr(at + marker.size() + 1);
}

std::vector<std::string> parse_tags_from_name(std::string_view name) {
  std::vector<std::string> tags;
  const auto text = tag_text(name);
  if (text.empty())
    return tags;
  tags.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '_')) + 1);
  for_each_tag(text, [&](std::string_view tag) { tags.emplace_back(tag); });
  return tags;
}

std::string build_tagged_name(std::string_view name, const std::vector<std::string> &tags) {
  const auto stem = stem_of(name);
  const auto at = marker_part(stem);
  // Everything before the underscore in front of the first marker part stays.
  const auto base = at == std::string_view::npos ? stem : stem.substr(0, at == 0 ? 0 : at - 1);
  const auto ext = name_extension(name);

  std::size_t size = base.size() + 7 + ext.size() + 1;
  for (const auto &t : tags)
    size += t.size() + 1;
  std::string out;
  out.reserve(size);
  out.append(base).append("_taged_");
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i != 0)
      out.push_back('_');
    out.append(tags[i]);
  }
  if (!ext.empty())
    out.append(1, '.').append(ext);
  return out;
}

} // namespace meme
