/*
 * read and skip both come down to read_some, which either cuts bytes off the front of the memory
 * view or copies out of the file buffer, calling fill whenever m_at has caught up with m_end.
 */
#include "media/picture_stream.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace meme::media {

bool picture_stream::fill() {
  // Once a read has failed the file is not tried again, so the first error text stays for error().
  if (m_file == nullptr || !m_error.empty())
    return false;
  auto got = m_file->read_some(std::span<char>(m_buffer));
  if (!got) {
    m_error = got.error().message;
    return false;
  }
  m_at = 0;
  m_end = got.value();
  return m_end != 0;
}

std::size_t picture_stream::read_some(void *into, std::size_t size) {
  auto *out = static_cast<char *>(into);
  if (m_file == nullptr) {
    const std::size_t n = std::min(size, m_memory.size());
    if (out != nullptr && n != 0)
      std::memcpy(out, m_memory.data(), n);
    m_memory.remove_prefix(n);
    return n;
  }
  std::size_t done = 0;
  while (done < size) {
    if (m_at == m_end && !fill())
      break;
    const std::size_t n = std::min(size - done, m_end - m_at);
    if (out != nullptr)
      std::memcpy(out + done, m_buffer.data() + m_at, n);
    m_at += n;
    done += n;
  }
  return done;
}

bool picture_stream::read(void *into, std::size_t size) {
  return read_some(into, size) == size;
}

// The null target makes read_some use up the bytes without copying them.
bool picture_stream::skip(std::size_t size) {
  return read_some(nullptr, size) == size;
}

} // namespace meme::media
