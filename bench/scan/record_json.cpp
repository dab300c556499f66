#include "record_json.hpp"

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

// Everything below writes the reply of scan_folder straight from the listing.

constexpr std::string_view open_name = R"({"name":")";
constexpr std::string_view open_path = R"(","path":")";
constexpr std::string_view then_tagged = R"(","is_tagged":true,"tags":[)";
constexpr std::string_view then_untagged = R"(","is_tagged":false,"tags":[)";

// The most that one picture's record takes besides the path's lead: the name escaped (six bytes
// a byte at worst) in "name", "path" and the tags, quotes and a comma per tag, a separator.
constexpr std::size_t picture_bound(std::size_t name_size) {
  return 1 + open_name.size() + then_untagged.size() + record_end.size() + 18 * name_size +
         3 * (name_size + 1);
}

// What stands between a record's name and the name again in its path: the key and the escaped
// folder with its separator, the same for every record.
std::string path_lead(const std::string &folder) {
  const std::string joined = folder_prefix(folder);
  std::string lead(open_path.size() + 6 * joined.size(), '\0');
  char *const end = write_json_chars(put(lead.data(), open_path), joined);
  lead.resize(static_cast<std::size_t>(end - lead.data()));
  return lead;
}

// A guess that rather errs large: unused capacity costs only address space, while growing
// copies the whole reply. A folder's size grows with its entries' names.
std::size_t expected_reply_size(std::uint64_t folder_size, std::size_t lead_size) {
  const std::uint64_t entries = folder_size / 32;
  const std::uint64_t guess = 3 * folder_size + entries * (lead_size + 64) + 4096;
  return static_cast<std::size_t>(std::min<std::uint64_t>(guess, std::uint64_t{256} << 20));
}

// The reply as it grows. Its capacity is reserved once; resize() then makes it writable a slice
// at a time, so that the zero fill lands in the cache just before the records overwrite it.
class reply_buffer {
public:
  explicit reply_buffer(std::size_t expected) { m_text.reserve(expected); }

  // Where to write up to `need` bytes.
  char *room(std::size_t need) {
    if (m_text.size() - m_used < need)
      m_text.resize(m_used + std::max(need, slice));
    return m_text.data() + m_used;
  }
  void commit(const char *end) { m_used = static_cast<std::size_t>(end - m_text.data()); }
  std::string take() && {
    m_text.resize(m_used);
    return std::move(m_text);
  }

private:
  static constexpr std::size_t slice = 64 * 1024;
  std::string m_text;
  std::size_t m_used = 0;
};

// The tags of an escaped name. Escapes neither add nor remove "_" or ".", so the parts of the
// escaped name are the escaped parts of the name.
char *write_tags(char *out, std::string_view tag_text_json) {
  bool first = true;
  for_each_tag(tag_text_json, [&](std::string_view tag) {
    if (!first)
      *out++ = ',';
    first = false;
    *out++ = '"';
    out = put(out, tag);
    *out++ = '"';
  });
  return out;
}

// One record, from the name as listed; nullptr when the name is not UTF-8.
char *write_picture(char *out, std::string_view lead, std::string_view name) {
  out = put(out, open_name);
  char *const name_json = out;
  out = write_json_chars_if_utf8(out, name);
  if (out == nullptr)
    return nullptr;
  // Escaped once, copied into the path.
  const std::string_view escaped(name_json, static_cast<std::size_t>(out - name_json));
  out = put(out, lead);
  out = put(out, escaped);
  const bool tagged = is_tagged_name(name);
  out = put(out, tagged ? then_tagged : then_untagged);
  if (tagged)
    out = write_tags(out, tag_text(escaped));
  return put(out, record_end);
}

} // namespace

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
  picture_listing pictures;
  if (auto opened = pictures.open(folder_path); !opened)
    return failure{opened.error()};
  const std::string lead = path_lead(folder_path);
  reply_buffer reply(expected_reply_size(pictures.folder_size(), lead.size()));
  char *w = reply.room(1);
  *w++ = '[';
  reply.commit(w);
  bool first = true;
  for (std::string_view name; pictures.next(name);) {
    w = reply.room(lead.size() + picture_bound(name.size()));
    if (!first)
      *w++ = ',';
    // A name that is not UTF-8 cannot travel in JSON: nothing of it is kept.
    if (char *const end = write_picture(w, lead, name)) {
      reply.commit(end);
      first = false;
    }
  }
  if (auto listed = pictures.finish(); !listed)
    return failure{listed.error()};
  w = reply.room(1);
  *w++ = ']';
  reply.commit(w);
  return std::move(reply).take();
}

} // namespace meme
