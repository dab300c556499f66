#include "core/os_error.hpp"

#include "core/win32/utf16.hpp"

#include <windows.h>

#include <cerrno>
#include <memory>

namespace meme {

namespace {

struct local_free {
  void operator()(wchar_t *p) const { ::LocalFree(p); }
};

// The system code that the C runtime turned into this errno, for errors that std::filesystem
// reports in the generic category.
DWORD system_code_for_errno(int err) {
  switch (err) {
  case ENOENT:
    return ERROR_FILE_NOT_FOUND;
  case EACCES:
  case EPERM:
    return ERROR_ACCESS_DENIED;
  case EEXIST:
    return ERROR_ALREADY_EXISTS;
  case ENOTDIR:
    return ERROR_DIRECTORY;
  case ENOSPC:
    return ERROR_DISK_FULL;
  case ENAMETOOLONG:
    return ERROR_FILENAME_EXCED_RANGE;
  case ENOTEMPTY:
    return ERROR_DIR_NOT_EMPTY;
  case EINVAL:
    return ERROR_INVALID_PARAMETER;
  case EBUSY:
    return ERROR_SHARING_VIOLATION;
  case EROFS:
    return ERROR_WRITE_PROTECT;
  case ENOMEM:
    return ERROR_NOT_ENOUGH_MEMORY;
  default:
    return ERROR_GEN_FAILURE;
  }
}

} // namespace

std::string os_error_text(int code) {
  wchar_t *message = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
  std::unique_ptr<wchar_t, local_free> owned(message);
  std::wstring_view text(message, message != nullptr ? length : 0);
  // The system's messages end in a line break; the error text is one line.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.remove_suffix(1);
  const std::string number = std::to_string(code);
  if (text.empty())
    return "Unknown error " + number + " (os error " + number + ")";
  return win32::narrow(text) + " (os error " + number + ")";
}

std::string os_error_text(const std::error_code &error) {
  if (error.category() == std::system_category())
    return os_error_text(error.value());
  return os_error_text(static_cast<int>(system_code_for_errno(error.value())));
}

bool is_already_exists(int code) {
  return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
}

bool is_disk_full(int code) {
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

} // namespace meme
