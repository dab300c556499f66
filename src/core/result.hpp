#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace meme {

// What went wrong: the code its reporter gave (the system's errno or GetLastError() from core,
// net::failed_at from net; 0 where there is none) and the text the user sees.
struct error_info {
  int code = 0;
  std::string message;

  // For test diagnostics and logs: the message alone.
  template <typename Stream>
  requires requires(Stream &s, const std::string &m) { s << m; }
  friend Stream &operator<<(Stream &out, const error_info &e) {
    out << e.message;
    return out;
  }
};

// The failed side of a result, as std::unexpected is of std::expected.
struct failure {
  error_info error;
};

inline failure fail(std::string message) {
  return failure{{0, std::move(message)}};
}

inline failure fail(error_info error) {
  return failure{std::move(error)};
}

// For transform_error: the same error, its message led by `lead` ("Failed to read tags: ").
inline auto prefixed(std::string_view lead) {
  return [lead = std::string(lead)](error_info e) {
    e.message.insert(0, lead);
    return e;
  };
}

template <typename T> class result;

namespace detail {
template <typename R> struct is_result : std::false_type {};
template <typename U> struct is_result<result<U>> : std::true_type {};
} // namespace detail

// A value or an error_info. g++ 12 offers std::expected only from C++23: the members keep its
// names and meaning (value, error, and_then, transform, transform_error), so a switch is an alias.
template <typename T> class [[nodiscard]] result {
public:
  using value_type = T;

  result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
  result(failure f) : m_data(std::in_place_index<1>, std::move(f.error)) {}

  [[nodiscard]] bool has_value() const { return m_data.index() == 0; }
  explicit operator bool() const { return has_value(); }

  [[nodiscard]] T &value() & { return std::get<0>(m_data); }
  [[nodiscard]] const T &value() const & { return std::get<0>(m_data); }
  [[nodiscard]] T &&value() && { return std::get<0>(std::move(m_data)); }
  [[nodiscard]] const error_info &error() const & { return std::get<1>(m_data); }
  [[nodiscard]] error_info &&error() && { return std::get<1>(std::move(m_data)); }

  // f(value) gives the next result; an error passes by unchanged.
  template <typename F> auto and_then(F &&f) const & {
    using next = std::remove_cvref_t<std::invoke_result_t<F, const T &>>;
    static_assert(detail::is_result<next>::value, "and_then takes a function giving a result");
    if (!has_value())
      return next(failure{error()});
    return std::forward<F>(f)(value());
  }
  template <typename F> auto and_then(F &&f) && {
    using next = std::remove_cvref_t<std::invoke_result_t<F, T &&>>;
    static_assert(detail::is_result<next>::value, "and_then takes a function giving a result");
    if (!has_value())
      return next(failure{std::move(*this).error()});
    return std::forward<F>(f)(std::move(*this).value());
  }

  // f(value) gives the next value; an error passes by unchanged.
  template <typename F> auto transform(F &&f) const & {
    using next = result<std::remove_cvref_t<std::invoke_result_t<F, const T &>>>;
    if (!has_value())
      return next(failure{error()});
    return next(std::forward<F>(f)(value()));
  }
  template <typename F> auto transform(F &&f) && {
    using next = result<std::remove_cvref_t<std::invoke_result_t<F, T &&>>>;
    if (!has_value())
      return next(failure{std::move(*this).error()});
    return next(std::forward<F>(f)(std::move(*this).value()));
  }

  // f(error) gives the error that takes its place; a value passes by unchanged.
  template <typename F> result transform_error(F &&f) && {
    if (has_value())
      return std::move(*this);
    return failure{std::forward<F>(f)(std::move(*this).error())};
  }
  template <typename F> result transform_error(F &&f) const & {
    if (has_value())
      return *this;
    return failure{std::forward<F>(f)(error())};
  }

private:
  std::variant<T, error_info> m_data;
};

template <> class [[nodiscard]] result<void> {
public:
  using value_type = void;

  result() = default;
  result(failure f) : m_error(std::move(f.error)), m_failed(true) {}

  [[nodiscard]] bool has_value() const { return !m_failed; }
  explicit operator bool() const { return has_value(); }
  [[nodiscard]] const error_info &error() const & { return m_error; }
  [[nodiscard]] error_info &&error() && { return std::move(m_error); }

  template <typename F> auto and_then(F &&f) const & {
    using next = std::remove_cvref_t<std::invoke_result_t<F>>;
    static_assert(detail::is_result<next>::value, "and_then takes a function giving a result");
    if (!has_value())
      return next(failure{error()});
    return std::forward<F>(f)();
  }

  template <typename F> auto transform(F &&f) const & {
    using next = result<std::remove_cvref_t<std::invoke_result_t<F>>>;
    if (!has_value())
      return next(failure{error()});
    return next(std::forward<F>(f)());
  }

  template <typename F> result transform_error(F &&f) && {
    if (has_value())
      return {};
    return failure{std::forward<F>(f)(std::move(m_error))};
  }
  template <typename F> result transform_error(F &&f) const & {
    if (has_value())
      return {};
    return failure{std::forward<F>(f)(m_error)};
  }

private:
  error_info m_error;
  bool m_failed = false;
};

} // namespace meme
