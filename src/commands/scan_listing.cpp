#include "commands/scan_listing.hpp"

#include "commands/scan_folder.hpp"
#include "commands/tagged_name.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace meme {

namespace {

// Two base-64 digits from '0': a name has at most 255 bytes, so an offset is below 64 * 64.
void put_offset(std::string &out, std::size_t n) {
  out += static_cast<char>('0' + n / 64);
  out += static_cast<char>('0' + n % 64);
}

// The pictures of one part as they are listed.
class listing_part {
public:
  void add(std::string_view name) {
    if (m_count != 0)
      m_names += '/';
    m_names += name;
    std::size_t start = 0, end = 0;
    if (is_tagged_name(name)) {
      const std::string_view text = tag_text(name);
      // No tag text: an empty one at the end, so that a tagged name never reads 0, 0.
      start = text.data() == nullptr ? utf16_length(name)
                                     : utf16_length(name.substr(0, text.data() - name.data()));
      end = start + utf16_length(text);
    }
    put_offset(m_spans, start);
    put_offset(m_spans, end);
    ++m_count;
  }

  [[nodiscard]] std::size_t count() const { return m_count; }

  // The part's text; `header_tail` follows the count in its opening line. Starts a new part.
  std::string take(std::string_view header_tail) {
    std::string text = "[" + std::to_string(m_count);
    text.reserve(text.size() + header_tail.size() + 2 + m_names.size() + m_spans.size());
    text += header_tail;
    text += "]\n";
    text += m_names;
    text += m_spans;
    m_names.clear();
    m_spans.clear();
    m_count = 0;
    return text;
  }

private:
  std::string m_names, m_spans;
  std::size_t m_count = 0;
};

// What follows the count in the first part's opening line: the folder with its separator as an
// ASCII JSON string, so that the line stays ASCII.
result<std::string> folder_tail(const std::string &folder_path) {
  const std::string joined = folder_prefix(folder_path);
  std::string tail(4 + 6 * joined.size(), '\0');
  char *w = tail.data();
  *w++ = ',';
  *w++ = '"';
  w = write_json_ascii_chars_if_utf8(w, joined);
  if (w == nullptr)
    return fail("Folder path is not valid UTF-8");
  *w++ = '"';
  tail.resize(static_cast<std::size_t>(w - tail.data()));
  return tail;
}

} // namespace

result<void> scan_folder_listing_parts(const std::string &folder_path, scan_part_sizes sizes,
                                       const listing_sink &sink) {
  picture_listing pictures;
  if (auto opened = pictures.open(folder_path); !opened)
    return opened;
  const auto tail = folder_tail(folder_path);
  if (!tail)
    return failure{tail.error()};

  listing_part part;
  bool first = true;
  std::size_t size = std::max<std::size_t>(sizes.first, 1);
  // A full part is sent when the next picture shows it is not the last.
  const auto send_full = [&] {
    sink(part.take(first ? std::string_view(tail.value()) : std::string_view()), false);
    first = false;
    size = size >= sizes.most / 2 ? std::max(size, sizes.most) : 2 * size;
  };
  for (std::string_view name; pictures.next(name);) {
    // A name that is not UTF-8 cannot reach the page: nothing of it is kept.
    if (!is_utf8(name))
      continue;
    if (part.count() == size)
      send_full();
    part.add(name);
  }
  if (auto listed = pictures.finish(); !listed)
    return listed;
  sink(part.take(first ? std::string_view(tail.value()) : std::string_view()), true);
  return {};
}

result<std::string> scan_folder_listing(const std::string &folder_path) {
  std::string listing;
  auto listed =
      scan_folder_listing_parts(folder_path, {SIZE_MAX, SIZE_MAX},
                                [&](std::string part, bool) { listing = std::move(part); });
  if (!listed)
    return failure{listed.error()};
  return listing;
}

} // namespace meme
