#include "core/regular_file.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

namespace meme {

namespace {

HANDLE as_handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

std::string system_text() {
  return os_error_text(static_cast<int>(::GetLastError()));
}

} // namespace

regular_file::~regular_file() {
  if (m_handle != -1)
    ::CloseHandle(as_handle(m_handle));
}

result<std::size_t> regular_file::read_some(std::span<char> into) {
  const DWORD chunk = into.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(into.size());
  DWORD read = 0;
  if (!::ReadFile(as_handle(m_handle), into.data(), chunk, &read, nullptr))
    return fail(system_text());
  return static_cast<std::size_t>(read);
}

result<void> regular_file::rewind() {
  if (!::SetFilePointerEx(as_handle(m_handle), LARGE_INTEGER{}, nullptr, FILE_BEGIN))
    return fail(system_text());
  return {};
}

opened_file open_regular_file(const std::string &utf8_path, std::uint64_t max_bytes) {
  opened_file opened;
  // Backup semantics: a folder opens too, so it is refused as a folder rather than as "access
  // denied".
  HANDLE h =
      ::CreateFileW(win32::system_path(utf8_path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    opened.error = system_text();
    return opened;
  }
  regular_file file(reinterpret_cast<std::intptr_t>(h), 0);
  const char *kind = nullptr;
  switch (::GetFileType(h)) {
  case FILE_TYPE_DISK:
    break;
  case FILE_TYPE_CHAR:
    kind = "a device";
    break;
  case FILE_TYPE_PIPE:
    kind = "a named pipe";
    break;
  default:
    kind = "not a file";
    break;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (kind == nullptr) {
    if (!::GetFileInformationByHandle(h, &info)) {
      opened.error = system_text();
      return opened;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      kind = "a folder";
  }
  if (kind != nullptr) {
    opened.refusal = open_refusal::not_regular;
    opened.error = std::string("Not a regular file (") + kind + ")";
    return opened;
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > max_bytes) {
    opened.refusal = open_refusal::too_large;
    opened.error = "The file is too large (" + std::to_string(size) + " bytes)";
    return opened;
  }
  // FILETIME counts 100 ns steps since 1601.
  const std::uint64_t written = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
  const auto modified = static_cast<std::int64_t>(written / 10'000'000) - 11'644'473'600;
  opened.file = regular_file(
      file.release(), size, modified,
      {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
       size, (static_cast<std::int64_t>(written) - 116'444'736'000'000'000) * 100});
  return opened;
}

} // namespace meme
