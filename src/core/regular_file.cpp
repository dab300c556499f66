#include "core/regular_file.hpp"

#include <utility>

namespace meme {

regular_file::regular_file(regular_file &&other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_size(other.m_size),
      m_modified(other.m_modified), m_identity(other.m_identity) {}

regular_file &regular_file::operator=(regular_file &&other) noexcept {
  if (this != &other) {
    regular_file old(std::move(*this));
    m_handle = std::exchange(other.m_handle, -1);
    m_size = other.m_size;
    m_modified = other.m_modified;
    m_identity = other.m_identity;
  }
  return *this;
}

std::intptr_t regular_file::release() {
  return std::exchange(m_handle, -1);
}

result<std::string> regular_file::read_all(std::uint64_t limit) {
  std::string content;
  content.reserve(static_cast<std::size_t>(m_size < limit ? m_size : limit));
  char buffer[65536];
  for (;;) {
    auto n = read_some(buffer);
    if (!n)
      return fail(n.error());
    if (n.value() == 0)
      return content;
    if (content.size() + n.value() > limit)
      return fail("The file is too large (more than " + std::to_string(limit) + " bytes)");
    content.append(buffer, n.value());
  }
}

} // namespace meme
