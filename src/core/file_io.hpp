#pragma once

#include "core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace meme {

// Paths given as std::string are UTF-8 (see native_path.hpp). An error's code is the system's:
// errno on Linux, GetLastError() on Windows; its message is os_error_text() of it.

// What the system tells about a path, links followed.
struct path_info {
  bool is_directory = false;
  bool is_regular = false;
  std::uint64_t size = 0;
};

// nullopt when the path cannot be queried (missing, no access, a broken link).
[[nodiscard]] std::optional<path_info> query_path(const std::string &path);
[[nodiscard]] std::optional<path_info> query_path(const std::filesystem::path &path);

// Reads a whole file. Errors: the system's text.
[[nodiscard]] result<std::string> read_file_bytes(const std::filesystem::path &file);

// Reads a whole file and checks that it is UTF-8. Errors: the system's text, or a sentence
// saying that the content is not valid UTF-8.
[[nodiscard]] result<std::string> read_utf8_file(const std::filesystem::path &file);

// Replaces a file's content in one step: a temporary file in the same folder, flushed to disk,
// renamed over the old one. On failure the old content stays. Errors: the system's text.
[[nodiscard]] result<void> replace_file_atomically(const std::filesystem::path &file,
                                                   std::string_view content);

// Writes a cache's file in one step: a temporary file in the same folder, renamed over `file`;
// the missing folders are made first. On Linux the folders made are the owner's alone (0700),
// and so is the file (0600). Not flushed to disk: a cache's readers check what they read.
[[nodiscard]] result<void> write_private_cache_file(const std::filesystem::path &file,
                                                    std::string_view content);

// Creates a folder with any missing parents; an existing folder is fine.
[[nodiscard]] result<void> make_directories(const std::filesystem::path &dir);

// Renames `from` to `to` but never replaces an existing entry, even one that another program
// creates at the same moment, nor the file itself under a name that differs only in letter
// case: is_already_exists() holds for the error's code then.
[[nodiscard]] result<void> rename_no_replace(const std::string &from, const std::string &to);

// Gives the file `from` the name `to`, which differs in letter case alone and which the folder
// resolves to the file itself, where the system does that in one step; succeeds once the folder
// spells the name as `to`. Otherwise the caller goes by way of another name.
[[nodiscard]] result<void> rename_letter_case(const std::string &from, const std::string &to);

// Renames `from` to `to`, replacing a file that bears that name.
[[nodiscard]] result<void> rename_replacing(const std::filesystem::path &from,
                                            const std::filesystem::path &to);

// Removes a file.
[[nodiscard]] result<void> remove_file(const std::filesystem::path &file);

// Whether two paths are one file (device and inode; volume and file id), links themselves
// compared, not followed.
[[nodiscard]] bool is_same_file(const std::string &a, const std::string &b);

// A file written from its start or appended to, closed when the object goes.
class output_file {
public:
  enum class mode { truncate, append };

  output_file() = default;
  ~output_file();
  output_file(const output_file &) = delete;
  output_file &operator=(const output_file &) = delete;

  // `truncate` creates the file when it is missing; `append` needs it to exist.
  [[nodiscard]] result<void> open(const std::filesystem::path &file, mode how);
  // Writes all of `bytes`.
  [[nodiscard]] result<void> write(std::span<const char> bytes);

private:
  std::intptr_t m_handle = -1; // a descriptor, or a HANDLE
};

} // namespace meme
