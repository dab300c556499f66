#pragma once

#include "core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace meme {

// The file operations of the update download, one implementation per system. Errors are the
// system's text.

// The length of a regular file; 0 when there is none or it cannot be read.
[[nodiscard]] std::uint64_t regular_file_size(const std::filesystem::path &file);

// A file written only at its end, open for as long as the object lives. Others may read, write,
// rename or delete it meanwhile.
class append_file {
public:
  [[nodiscard]] static result<append_file> open_existing(const std::filesystem::path &file);
  [[nodiscard]] static result<append_file> create_empty(const std::filesystem::path &file);

  append_file(append_file &&other) noexcept;
  append_file &operator=(append_file &&other) noexcept;
  ~append_file();

  // Writes every byte, repeating short writes.
  [[nodiscard]] result<void> write_all(std::span<const char> bytes);

private:
  explicit append_file(std::intptr_t handle) : m_handle(handle) {}
  std::intptr_t m_handle; // a file descriptor or a HANDLE
};

// Renames `from` onto `to`, replacing a file of that name.
[[nodiscard]] result<void> rename_replacing(const std::filesystem::path &from,
                                            const std::filesystem::path &to);

// Deletes a file; a failure is ignored.
void remove_file(const std::filesystem::path &file);

} // namespace meme
