#pragma once

#include "core/regular_file.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace meme::media {

// The bytes of a picture read in order, from memory or from an open file through a small
// buffer, so that a decoder that reads in rows never holds the whole file.
class picture_stream {
public:
  explicit picture_stream(std::string_view bytes) : m_memory(bytes) {}
  explicit picture_stream(regular_file &file) : m_file(&file), m_buffer(64 * 1024) {}

  // Exactly `size` bytes; false at an early end or a read error (see error()).
  [[nodiscard]] bool read(void *into, std::size_t size);
  [[nodiscard]] bool skip(std::size_t size);
  // Up to `size` bytes, fewer only at the end.
  [[nodiscard]] std::size_t read_some(void *into, std::size_t size);
  // The system's text when the file could not be read, else empty.
  [[nodiscard]] const std::string &error() const { return m_error; }

private:
  [[nodiscard]] bool fill();

  std::string_view m_memory;
  regular_file *m_file = nullptr;
  std::vector<char> m_buffer;
  std::size_t m_at = 0, m_end = 0; // the buffer's unread bytes
  std::string m_error;
};

} // namespace meme::media
