#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace meme {

// Bytes seen without a copy, kept alive by whoever holds them: a string of our own, or the
// buffer a platform handed over (a clipboard's selection, a drop's memory block). Copies share
// the bytes.
class shared_bytes {
public:
  shared_bytes() = default;
  // Implicit: most bytes are a string of our own.
  shared_bytes(std::string bytes) { // NOLINT(google-explicit-constructor)
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    m_view = *owned;
    m_owner = std::move(owned);
  }
  shared_bytes(std::shared_ptr<const void> owner, std::string_view bytes)
      : m_owner(std::move(owner)), m_view(bytes) {}

  [[nodiscard]] std::string_view view() const { return m_view; }
  [[nodiscard]] std::size_t size() const { return m_view.size(); }
  [[nodiscard]] bool empty() const { return m_view.empty(); }

  friend bool operator==(const shared_bytes &a, std::string_view b) { return a.m_view == b; }

private:
  std::shared_ptr<const void> m_owner;
  std::string_view m_view;
};

} // namespace meme
