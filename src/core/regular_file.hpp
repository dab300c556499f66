#pragma once

#include "core/file_identity.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace meme {

// No picture comes near this; anything larger in a picture folder is refused unread.
inline constexpr std::uint64_t max_picture_bytes = std::uint64_t{1} << 30; // 1 GiB

// A file opened for reading that was a regular file of at most the cap when it was opened.
// Closed when the object goes.
class regular_file {
public:
  regular_file() = default;
  regular_file(std::intptr_t handle, std::uint64_t size, std::int64_t modified = 0,
               file_identity identity = {})
      : m_handle(handle), m_size(size), m_modified(modified), m_identity(identity) {}
  ~regular_file();
  regular_file(regular_file &&other) noexcept;
  regular_file &operator=(regular_file &&other) noexcept;
  regular_file(const regular_file &) = delete;
  regular_file &operator=(const regular_file &) = delete;

  [[nodiscard]] bool is_open() const { return m_handle != -1; }
  // The size when the file was opened.
  [[nodiscard]] std::uint64_t size() const { return m_size; }
  // The last change of its content when it was opened, in whole seconds since 1970 (UTC).
  [[nodiscard]] std::int64_t modified() const { return m_modified; }
  // The file that was opened, whichever name led to it.
  [[nodiscard]] const file_identity &identity() const { return m_identity; }
  // A descriptor, or a HANDLE.
  [[nodiscard]] std::intptr_t native_handle() const { return m_handle; }
  // Hands the descriptor or HANDLE to a new owner, who closes it.
  [[nodiscard]] std::intptr_t release();

  // Reads up to `into.size()` bytes from the current position; 0 at the end. Errors: the
  // system's text.
  [[nodiscard]] result<std::size_t> read_some(std::span<char> into);
  // Reads from the current position to the end. A file that grew past `limit` since it was
  // opened is refused rather than read without bound.
  [[nodiscard]] result<std::string> read_all(std::uint64_t limit = max_picture_bytes);
  // Goes back to the first byte, so what was read can be read again (or streamed).
  [[nodiscard]] result<void> rewind();

private:
  std::intptr_t m_handle = -1;
  std::uint64_t m_size = 0;
  std::int64_t m_modified = 0;
  file_identity m_identity;
};

// Why a file was not opened.
enum class open_refusal {
  unreadable,  // missing, no access, or another error of the system
  not_regular, // a folder, a device, a pipe, a socket
  too_large,   // more bytes than the cap
};

// An open file, or why there is none and its text.
struct opened_file {
  regular_file file;
  open_refusal refusal = open_refusal::unreadable;
  std::string error;

  [[nodiscard]] bool ok() const { return file.is_open(); }
  explicit operator bool() const { return ok(); }
};

// Opens `utf8_path` (links followed) for reading without ever waiting on what it names (a FIFO
// without a writer, a device), then checks the open file itself: it must be a regular file of
// at most `max_bytes`. Errors: the system's text, "Not a regular file (a folder)" and its like,
// or "The file is too large (N bytes)".
[[nodiscard]] opened_file open_regular_file(const std::string &utf8_path,
                                            std::uint64_t max_bytes = max_picture_bytes);

} // namespace meme
