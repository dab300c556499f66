#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meme {

// Which file a name stands for, and whether its content was written since: device and inode on
// Linux (volume serial and file index on Windows), with the size and the modification time. A
// rename keeps all four, so a file the application moved can be known again later by them.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0; // since 1970 (UTC)

  bool operator==(const file_identity &) const = default;
};

// Whether two identities are of one file (its names, hard links and links to it alike), however
// its content changed since.
[[nodiscard]] inline bool same_file(const file_identity &a, const file_identity &b) {
  return a.device == b.device && a.file == b.file;
}

// The identity of the entry `path` names, a link itself rather than its target; nullopt when it
// cannot be asked (missing, no access).
[[nodiscard]] std::optional<file_identity> identity_of(const std::string &path);
// The identity of the file `path` leads to, links followed.
[[nodiscard]] std::optional<file_identity> identity_of_target(const std::string &path);
// Whether the name itself is a symbolic link (on Windows: any reparse point, a junction too).
[[nodiscard]] bool is_symbolic_link(const std::string &path);

// The form the page keeps and gives back: four hexadecimal numbers joined by '-' (numbers too
// large for the page's own to be carried as numbers).
[[nodiscard]] std::string identity_text(const file_identity &identity);
// The same text appended to `out` (it needs no escaping in JSON).
void append_identity_text(std::string &out, const file_identity &identity);
// nullopt for anything that is not such a text.
[[nodiscard]] std::optional<file_identity> parse_identity(std::string_view text);

} // namespace meme
