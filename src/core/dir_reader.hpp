#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace meme {

// Lists one directory level in the system's order, without "." and "..", in large batches.
class dir_reader {
public:
  enum class kind : unsigned char { directory, other, unknown };
  struct entry {
    std::string_view name; // valid until the next call to next()
    kind type;             // unknown for links and where the system does not report a type
  };

  dir_reader() = default;
  ~dir_reader();
  dir_reader(const dir_reader &) = delete;
  dir_reader &operator=(const dir_reader &) = delete;

  // 0, or the errno of the failure.
  [[nodiscard]] int open(const std::string &path);

  // False at the end of the listing, or on a failure: error() then holds its errno.
  [[nodiscard]] bool next(entry &e);
  [[nodiscard]] int error() const { return m_error; }

  // Whether the named entry is a directory, links followed; nullopt when it cannot be queried.
  [[nodiscard]] std::optional<bool> is_directory(const entry &e) const;

private:
  bool refill();

  int m_fd = -1;
  int m_error = 0;
  std::unique_ptr<char[]> m_buf;
  std::size_t m_len = 0;
  std::size_t m_pos = 0;
};

} // namespace meme
