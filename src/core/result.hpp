#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace meme {

// One error text; the whole of what a failed command reports.
struct failure {
  std::string text;
};

inline failure fail(std::string text) {
  return failure{std::move(text)};
}

// A value or one error text. Member names follow std::expected so a later switch is an alias.
template <typename T> class [[nodiscard]] result {
public:
  result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
  result(failure f) : m_data(std::in_place_index<1>, std::move(f.text)) {}

  [[nodiscard]] bool has_value() const { return m_data.index() == 0; }
  explicit operator bool() const { return has_value(); }

  [[nodiscard]] T &value() & { return std::get<0>(m_data); }
  [[nodiscard]] const T &value() const & { return std::get<0>(m_data); }
  [[nodiscard]] T &&value() && { return std::get<0>(std::move(m_data)); }
  [[nodiscard]] const std::string &error() const { return std::get<1>(m_data); }

  template <typename F> auto map(F &&f) const & -> result<std::invoke_result_t<F, const T &>> {
    if (!has_value())
      return failure{error()};
    return std::forward<F>(f)(value());
  }

private:
  std::variant<T, std::string> m_data;
};

template <> class [[nodiscard]] result<void> {
public:
  result() = default;
  result(failure f) : m_error(std::move(f.text)), m_failed(true) {}

  [[nodiscard]] bool has_value() const { return !m_failed; }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] const std::string &error() const { return m_error; }

private:
  std::string m_error;
  bool m_failed = false;
};

} // namespace meme
