#include "core/file_identity.hpp"

#include "core/win32/utf16.hpp"

#include <windows.h>

namespace meme {

namespace {

// `flags` FILE_FLAG_OPEN_REPARSE_POINT: a link is known as itself, never as the file it points to.
// Attributes only, which no sharing mode refuses: a picture held open elsewhere is known too.
std::optional<file_identity> identity_opened(const std::string &path, DWORD flags) {
  if (path.find('\0') != std::string::npos)
    return std::nullopt;
  const HANDLE h = ::CreateFileW(win32::system_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!known)
    return std::nullopt;
  const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  // FILETIME counts 100 ns from 1601; 11644473600 s lie between then and 1970.
  const std::int64_t ticks = static_cast<std::int64_t>(
      join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  return file_identity{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                       join(info.nFileSizeHigh, info.nFileSizeLow),
                       (ticks - 116444736000000000) * 100};
}

} // namespace

std::optional<file_identity> identity_of(const std::string &path) {
  return identity_opened(path, FILE_FLAG_OPEN_REPARSE_POINT);
}

std::optional<file_identity> identity_of_target(const std::string &path) {
  return identity_opened(path, 0);
}

bool is_symbolic_link(const std::string &path) {
  if (path.find('\0') != std::string::npos)
    return false;
  const DWORD attributes = ::GetFileAttributesW(win32::system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace meme
