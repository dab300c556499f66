#include "commands/picture_hash_cache.hpp"

#include "core/file_io.hpp"

#include <charconv>
#include <string>
#include <system_error>

namespace meme {

namespace {

// One line a picture: size, modification time, the hash in 16 hexadecimal digits or "-" for a
// picture without one, and the name, which ends the line. Miniatures are not kept: they are made
// only for the few pictures whose hashes are close, and cost more to keep than to make again.
// The head's number tells hashes made another way, which are made again.
constexpr std::string_view cache_head = "picture hashes 2\n";

// The next field of `line`, up to a space, which is taken off too.
std::optional<std::string_view> take_field(std::string_view &line) {
  const auto space = line.find(' ');
  if (space == std::string_view::npos)
    return std::nullopt;
  const std::string_view field = line.substr(0, space);
  line.remove_prefix(space + 1);
  return field;
}

template <typename T>
bool parse_number(std::optional<std::string_view> field, T &value, int base = 10) {
  if (!field || field->empty())
    return false;
  const auto [end, ec] = std::from_chars(field->data(), field->data() + field->size(), value, base);
  return ec == std::errc() && end == field->data() + field->size();
}

} // namespace

hash_cache read_hash_cache(const std::filesystem::path &file) {
  hash_cache cache;
  auto text = read_file_bytes(file);
  if (!text || !std::string_view(text.value()).starts_with(cache_head))
    return cache;
  std::string_view rest = std::string_view(text.value()).substr(cache_head.size());
  while (!rest.empty()) {
    const auto newline = rest.find('\n');
    if (newline == std::string_view::npos)
      break; // a line cut short
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline + 1);
    cached_hash entry;
    if (!parse_number(take_field(line), entry.size) ||
        !parse_number(take_field(line), entry.modified))
      continue;
    const auto hash = take_field(line);
    std::uint64_t value = 0;
    if (hash == "-")
      entry.hash = std::nullopt;
    else if (parse_number(hash, value, 16))
      entry.hash = value;
    else
      continue;
    if (!line.empty())
      cache.insert_or_assign(std::string(line), entry);
  }
  return cache;
}

void write_hash_cache(const std::filesystem::path &file, std::span<const named_hash> hashes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(cache_head);
  for (const named_hash &h : hashes) {
    if (h.name.find('\n') != std::string_view::npos)
      continue;
    text += std::to_string(h.hash.size) + ' ' + std::to_string(h.hash.modified) + ' ';
    if (h.hash.hash)
      for (int shift = 60; shift >= 0; shift -= 4)
        text += digits[(*h.hash.hash >> shift) & 0xf];
    else
      text += '-';
    text.append(" ").append(h.name).append("\n");
  }
  (void)write_private_cache_file(file, text);
}

} // namespace meme
