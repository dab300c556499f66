#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meme {

// Which file a name leads to, whatever the name: device and inode on Linux, volume serial and
// file index on Windows. A symbolic link and its target share it, and so do hard links.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const file_identity &) const = default;
};

// As the page carries it: "device:index" in decimal.
[[nodiscard]] std::string identity_text(const file_identity &identity);
[[nodiscard]] std::optional<file_identity> parse_identity(std::string_view text);

// The identity of the file `utf8_path` leads to, links followed; nullopt when it cannot be asked.
[[nodiscard]] std::optional<file_identity> identity_of(const std::string &utf8_path);

// Whether the name itself is a symbolic link (on Windows: any reparse point, a junction too).
[[nodiscard]] bool is_symbolic_link(const std::string &utf8_path);

} // namespace meme
