#include "commands/update_files.hpp"

#include "core/os_error.hpp"

#include <windows.h>

#include <climits>

namespace meme {

namespace {

HANDLE as_handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

result<std::intptr_t> open_for_append(const std::filesystem::path &file, DWORD disposition) {
  // Shared for reading, writing and deletion, so the finished file can be renamed while open.
  HANDLE handle = ::CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return fail(os_error_text(static_cast<int>(::GetLastError())));
  return reinterpret_cast<std::intptr_t>(handle);
}

} // namespace

std::uint64_t regular_file_size(const std::filesystem::path &file) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return 0;
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

result<append_file> append_file::open_existing(const std::filesystem::path &file) {
  auto handle = open_for_append(file, OPEN_EXISTING);
  if (!handle)
    return fail(handle.error());
  return append_file(handle.value());
}

result<append_file> append_file::create_empty(const std::filesystem::path &file) {
  // FILE_APPEND_DATA alone cannot truncate: TRUNCATE_EXISTING needs GENERIC_WRITE.
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return fail(os_error_text(static_cast<int>(::GetLastError())));
  return append_file(reinterpret_cast<std::intptr_t>(handle));
}

append_file::append_file(append_file &&other) noexcept : m_handle(other.m_handle) {
  other.m_handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

append_file &append_file::operator=(append_file &&other) noexcept {
  std::swap(m_handle, other.m_handle);
  return *this;
}

append_file::~append_file() {
  if (as_handle(m_handle) != INVALID_HANDLE_VALUE)
    ::CloseHandle(as_handle(m_handle));
}

result<void> append_file::write_all(std::span<const char> bytes) {
  const char *data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > INT_MAX ? INT_MAX : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(as_handle(m_handle), data, chunk, &written, nullptr))
      return fail(os_error_text(static_cast<int>(::GetLastError())));
    data += written;
    left -= written;
  }
  return {};
}

result<void> rename_replacing(const std::filesystem::path &from, const std::filesystem::path &to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
    return fail(os_error_text(static_cast<int>(::GetLastError())));
  return {};
}

void remove_file(const std::filesystem::path &file) {
  ::DeleteFileW(file.c_str());
}

} // namespace meme
