#include "bridge/record_json.hpp"

#include "commands/tagged_name.hpp"
#include "core/json_text.hpp"
#include "core/path_style.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace meme {

namespace {

constexpr std::string_view key_name = R"({"name":)";
constexpr std::string_view key_path = R"(,"path":)";
constexpr std::string_view tagged_true = R"(,"is_tagged":true,"tags":[)";
constexpr std::string_view tagged_false = R"(,"is_tagged":false,"tags":[)";
constexpr std::string_view record_end = "]}";

// Bytes of one record besides its texts' content: keys, quotes, commas, brackets.
constexpr std::size_t fixed_size(const meme_file &f) {
  return 1 + key_name.size() + 2 + key_path.size() + 2 +
         (f.is_tagged ? tagged_true.size() : tagged_false.size()) + 3 * f.tags.size() +
         record_end.size();
}

std::size_t text_size(const meme_file &f) {
  std::size_t n = f.name.size() + f.path.size();
  for (const auto &t : f.tags)
    n += t.size();
  return n;
}

char *put(char *out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// Writes one record at `out`, which has room for json_string_bound() of every text.
char *write_record(char *out, const meme_file &f) {
  out = put(out, key_name);
  out = write_json_string(out, f.name);
  out = put(out, key_path);
  out = write_json_string(out, f.path);
  out = put(out, f.is_tagged ? tagged_true : tagged_false);
  for (std::size_t i = 0; i < f.tags.size(); ++i) {
    if (i != 0)
      *out++ = ',';
    out = write_json_string(out, f.tags[i]);
  }
  return put(out, record_end);
}

// Room for the worst case of one record: every byte of its texts escaped as \u00XX.
std::size_t record_bound(const meme_file &f) {
  return fixed_size(f) + 6 * text_size(f);
}

} // namespace

void append_meme_file_json(std::string &out, const meme_file &file) {
  const std::size_t start = out.size();
  out.resize(start + record_bound(file));
  char *const end = write_record(out.data() + start, file);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string meme_files_json(const std::vector<meme_file> &files) {
  // Sized for text without escapes plus room for the largest record's worst case, so that the
  // buffer grows only when escapes are frequent.
  std::size_t size = 2, largest = 0;
  for (const auto &f : files) {
    size += fixed_size(f) + text_size(f);
    largest = std::max(largest, record_bound(f));
  }
  std::string out(size + largest, '\0');
  std::size_t pos = 0;
  out[pos++] = '[';
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::size_t need = record_bound(files[i]) + 2;
    if (out.size() - pos < need)
      out.resize(std::max(out.size() * 2, pos + need));
    char *w = out.data() + pos;
    if (i != 0)
      *w++ = ',';
    w = write_record(w, files[i]);
    pos = static_cast<std::size_t>(w - out.data());
  }
  out[pos++] = ']';
  out.resize(pos);
  return out;
}

result<std::string> scan_folder_json(const std::string &folder_path) {
  // First the names, packed one after another, so that the reply is allocated once at its
  // final size: growing a buffer of many megabytes costs more than the listing itself.
  struct picture {
    std::uint32_t end;    // of the name in `names`
    std::uint16_t tag_at; // the tag text within the name
    std::uint16_t tag_len;
    bool tagged;
  };
  std::string names;
  std::vector<picture> pictures;
  std::string prefix; // every path starts with the same folder: escaped once
  std::size_t size = 2, longest = 0;
  auto listed = for_each_picture(folder_path, [&](const picture_entry &p) {
    if (pictures.empty()) {
      std::string joined(p.folder);
      if (p.add_separator)
        joined.push_back(path_separator);
      prefix.resize(6 * joined.size());
      prefix.resize(
          static_cast<std::size_t>(write_json_chars(prefix.data(), joined) - prefix.data()));
    }
    const bool tagged = is_tagged_name(p.name);
    const std::string_view tags = tagged ? tag_text(p.name) : std::string_view();
    std::size_t tags_size = 0;
    for_each_tag(tags, [&](std::string_view tag) { tags_size += tag.size() + 3; });
    // Exact when nothing needs an escape.
    size += 1 + key_name.size() + 2 + key_path.size() + 2 + prefix.size() + 2 * p.name.size() +
            (tagged ? tagged_true.size() : tagged_false.size()) + tags_size + record_end.size();
    longest = std::max(longest, p.name.size());
    names.append(p.name);
    pictures.push_back({static_cast<std::uint32_t>(names.size()),
                        static_cast<std::uint16_t>(tags.empty() ? 0 : tags.data() - p.name.data()),
                        static_cast<std::uint16_t>(tags.size()), tagged});
  });
  if (!listed)
    return failure{listed.error()};

  // Room for the worst case of the longest name on top, so escapes rarely make it grow.
  const auto bound = [&](std::size_t name_size) {
    return tagged_false.size() + 32 + prefix.size() + 12 * name_size + 9 * (name_size + 1);
  };
  std::string out(size + bound(longest), '\0');
  std::size_t pos = 0;
  out[pos++] = '[';
  std::size_t start = 0;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const picture &pic = pictures[i];
    const std::string_view name(names.data() + start, pic.end - start);
    start = pic.end;
    if (out.size() - pos < bound(name.size()))
      out.resize(std::max(out.size() * 2, pos + bound(name.size())));

    char *w = out.data() + pos;
    if (i != 0)
      *w++ = ',';
    w = put(w, key_name);
    w = write_json_string(w, name);
    w = put(w, key_path);
    *w++ = '"';
    w = put(w, prefix);
    w = write_json_chars(w, name);
    *w++ = '"';
    w = put(w, pic.tagged ? tagged_true : tagged_false);
    bool first_tag = true;
    for_each_tag(name.substr(pic.tag_at, pic.tag_len), [&](std::string_view tag) {
      if (!first_tag)
        *w++ = ',';
      first_tag = false;
      w = write_json_string(w, tag);
    });
    w = put(w, record_end);
    pos = static_cast<std::size_t>(w - out.data());
  }
  out.resize(pos);
  out.push_back(']');
  return out;
}

} // namespace meme
