#include "facts/facts_file.hpp"

#include "core/file_io.hpp"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>

namespace meme {

namespace {

// The head's number tells facts kept another way, which are looked at again.
constexpr std::string_view file_head = "picture facts 1\n";
constexpr std::size_t field_count = 9;

// Names and words may hold any character but NUL: tab, line break and backslash are escaped.
void append_escaped(std::string &out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    default:
      out += c;
    }
  }
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size())
      return std::nullopt;
    switch (text[i]) {
    case '\\':
      out += '\\';
      break;
    case 't':
      out += '\t';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    default:
      return std::nullopt;
    }
  }
  return out;
}

template <typename T> bool parse_number(std::string_view field, T &value, int base = 10) {
  if (field.empty())
    return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  return ec == std::errc() && end == field.data() + field.size();
}

std::optional<picture_facts> parse_line(std::string_view line) {
  std::array<std::string_view, field_count> fields;
  for (std::size_t i = 0; i < field_count; ++i) {
    const auto tab = i + 1 < field_count ? line.find('\t') : line.size();
    if (tab == std::string_view::npos)
      return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(std::min(line.size(), tab + 1));
  }
  picture_facts f;
  file_identity &id = f.identity;
  if (!parse_number(fields[0], id.device) || !parse_number(fields[1], id.file) ||
      !parse_number(fields[2], id.size) || !parse_number(fields[3], id.modified_ns) ||
      !parse_number(fields[4], f.width) || !parse_number(fields[5], f.height))
    return std::nullopt;
  if (fields[6] == "-") {
    f.hashed = true;
  } else if (!fields[6].empty()) {
    std::uint64_t hash = 0;
    if (fields[6].size() != 16 || !parse_number(fields[6], hash, 16))
      return std::nullopt;
    f.hashed = true;
    f.look_hash = hash;
  }
  if (!fields[7].empty()) {
    if (fields[7].front() != '=')
      return std::nullopt;
    f.words = unescaped(fields[7].substr(1));
    if (!f.words)
      return std::nullopt;
  }
  auto name = unescaped(fields[8]);
  if (!name || name->empty() || name->find('\0') != std::string::npos)
    return std::nullopt;
  f.name = std::move(*name);
  return f;
}

} // namespace

std::vector<picture_facts> read_facts_file(const std::filesystem::path &file,
                                           std::string_view folder) {
  std::vector<picture_facts> facts;
  auto text = read_file_bytes(file);
  if (!text)
    return facts;
  std::string_view rest(text.value());
  if (!rest.starts_with(file_head))
    return facts;
  rest.remove_prefix(file_head.size());
  std::string head_folder;
  append_escaped(head_folder, folder);
  head_folder += '\n';
  // a file of another folder (the names of two folders' files met) is not theirs
  if (!rest.starts_with(head_folder))
    return facts;
  rest.remove_prefix(head_folder.size());
  while (!rest.empty()) {
    const auto newline = rest.find('\n');
    if (newline == std::string_view::npos)
      break; // a line cut short
    if (auto f = parse_line(rest.substr(0, newline)))
      facts.push_back(std::move(*f));
    rest.remove_prefix(newline + 1);
  }
  return facts;
}

std::string facts_file_text(std::string_view folder,
                            std::span<const picture_facts *const> facts) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(file_head);
  append_escaped(text, folder);
  text += '\n';
  for (const picture_facts *f : facts) {
    const file_identity &id = f->identity;
    for (const auto n : {id.device, id.file, id.size})
      text.append(std::to_string(n)).append("\t");
    text.append(std::to_string(id.modified_ns)).append("\t");
    text.append(std::to_string(f->width)).append("\t");
    text.append(std::to_string(f->height)).append("\t");
    if (f->hashed && f->look_hash)
      for (int shift = 60; shift >= 0; shift -= 4)
        text += digits[(*f->look_hash >> shift) & 0xf];
    else if (f->hashed)
      text += '-';
    text += '\t';
    if (f->words) {
      text += '=';
      append_escaped(text, *f->words);
    }
    text += '\t';
    append_escaped(text, f->name);
    text += '\n';
  }
  return text;
}

bool write_facts_file(const std::filesystem::path &file, std::string_view folder,
                      std::span<const picture_facts *const> facts) {
  return write_private_cache_file(file, facts_file_text(folder, facts)).has_value();
}

} // namespace meme
