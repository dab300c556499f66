#include "core/file_identity.hpp"

#include "core/win32/utf16.hpp"

#include <windows.h>

namespace meme {

std::optional<file_identity> identity_of(const std::string &utf8_path) {
  // No access asked: the identity is read even of a picture another program holds open.
  const HANDLE h = ::CreateFileW(win32::system_path(utf8_path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!known)
    return std::nullopt;
  return file_identity{info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool is_symbolic_link(const std::string &utf8_path) {
  const DWORD attributes = ::GetFileAttributesW(win32::system_path(utf8_path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace meme
