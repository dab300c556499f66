#include "core/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace meme {

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char *msg = strerror_r(code, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(const std::error_code &error) {
  // Both the generic and the system category carry errno here.
  return os_error_text(error.value());
}

bool is_already_exists(int code) {
  return code == EEXIST;
}

bool is_disk_full(int code) {
  return code == ENOSPC || code == EDQUOT;
}

} // namespace meme
