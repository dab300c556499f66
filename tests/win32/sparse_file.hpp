#pragma once

#include <cstdint>
#include <filesystem>

#include <windows.h>

namespace meme::testing_support {

// A file of `size` bytes that takes no room where the file system allows holes (the C
// runtime's _chsize would write every zero).
inline bool make_sparse_file(const std::filesystem::path &file, std::uint64_t size) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool sized = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  CloseHandle(handle);
  return sized;
}

} // namespace meme::testing_support
