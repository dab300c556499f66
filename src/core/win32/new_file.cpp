#include "core/new_file.hpp"

#include "core/file_name.hpp"
#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <cstdio>
#include <random>

namespace meme {

namespace {

std::string temporary_name() {
  static thread_local std::mt19937_64 rng{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(::GetCurrentProcessId()),
                       static_cast<unsigned>(::GetTickCount64())};
    return std::mt19937_64(seed);
  }()};
  char name[32];
  std::snprintf(name, sizeof name, ".new-%016llx.tmp", static_cast<unsigned long long>(rng()));
  return name;
}

int write_all(HANDLE h, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!::WriteFile(h, data.data(), chunk, &written, nullptr))
      return static_cast<int>(::GetLastError());
    data.remove_prefix(written);
  }
  return 0;
}

} // namespace

result<std::string> write_temporary_file(std::string_view folder, std::string_view content) {
  std::string path;
  std::wstring wide;
  HANDLE h = INVALID_HANDLE_VALUE;
  // A taken name (left by a write that was killed) is passed over for a fresh one.
  for (int attempt = 0; h == INVALID_HANDLE_VALUE; ++attempt) {
    path = join_name(folder, temporary_name());
    wide = win32::system_path(path);
    h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt == 15)
        return fail(os_error(static_cast<int>(err)));
    }
  }
  int err = write_all(h, content);
  if (err == 0 && !::FlushFileBuffers(h))
    err = static_cast<int>(::GetLastError());
  ::CloseHandle(h);
  if (err != 0) {
    ::DeleteFileW(wide.c_str());
    return fail(os_error(err));
  }
  return path;
}

} // namespace meme
