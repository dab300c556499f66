#pragma once

#include "core/result.hpp"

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

  dir_reader();
  ~dir_reader();
  dir_reader(const dir_reader &) = delete;
  dir_reader &operator=(const dir_reader &) = delete;

  // Errors carry the system's code (errno; GetLastError() on Windows).
  [[nodiscard]] result<void> open(const std::string &path);

  // False at the end of the listing, or on a failure: error() then holds its code, 0 otherwise.
  [[nodiscard]] bool next(entry &e);
  [[nodiscard]] int error() const { return m_error; }

  // Whether the named entry is a directory, links followed; nullopt when it cannot be queried.
  [[nodiscard]] std::optional<bool> is_directory(const entry &e) const;

private:
  struct listing; // the open listing, one kind per host
  std::unique_ptr<listing> m_listing;
  int m_error = 0;
};

} // namespace meme
