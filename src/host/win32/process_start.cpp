#include "host/win32/process_start.hpp"

#include "core/os_error.hpp"

#include <windows.h>

#include <string>

namespace meme::host {

result<void> start_installer_and_exit(const std::filesystem::path &program) {
  const std::wstring path = program.wstring();
  // The command line holds the program's own name, quoted for its blanks, and nothing else.
  std::wstring command_line = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
    return fail("Failed to start installer: " + os_error_text(static_cast<int>(::GetLastError())));
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // No window teardown and no handlers: the installer needs this program gone.
  ::ExitProcess(0);
}

} // namespace meme::host
