#include "commands/installer_trust.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/process_start.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

fs::path own_program() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(std::wstring(path, length));
}

std::optional<std::wstring> variable(const wchar_t *name) {
  wchar_t value[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return std::nullopt;
  return std::wstring(value, length);
}

// This program also plays the two other processes of the test, told by its environment:
//  - the application: starts this program again as its "installer" and must end with 0;
//  - the installer: writes its command line and folder to the marker file and ends.
// (A death test cannot play the application: its job object ends the installer with it.)
const bool played_a_part = [] {
  if (auto marker = variable(L"MEME_PLAY_APPLICATION")) {
    ::SetEnvironmentVariableW(L"MEME_PLAY_APPLICATION", nullptr);
    ::SetEnvironmentVariableW(L"MEME_PLAY_INSTALLER", marker->c_str());
    // Held as apply_update holds the installer it checked: shared for reading alone.
    auto held = open_installer(own_program());
    if (!held) {
      std::fprintf(stderr, "not opened: %s\n", held.error().message.c_str());
      ::ExitProcess(4);
    }
    auto outcome = host::start_installer_and_exit(held.value().path());
    std::fprintf(stderr, "still running: %s\n", outcome ? "" : outcome.error().message.c_str());
    ::ExitProcess(3);
  }
  if (auto marker = variable(L"MEME_PLAY_INSTALLER")) {
    wchar_t folder[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    write_file(fs::path(*marker),
               win32::narrow(::GetCommandLineW()) + "\n" + win32::narrow(folder) + "\n");
    ::ExitProcess(0);
  }
  return false;
}();

TEST(Win32ProcessStart, StartsTheProgramWithoutArgumentsAndEndsWithZero) {
  temp_dir dir;
  const fs::path marker = dir / "marker";
  const fs::path program = own_program();
  ::SetEnvironmentVariableW(L"MEME_PLAY_APPLICATION", marker.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION application{};
  std::wstring command_line = L"\"" + program.wstring() + L"\"";
  const bool started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                        FALSE, 0, nullptr, nullptr, &startup, &application);
  ::SetEnvironmentVariableW(L"MEME_PLAY_APPLICATION", nullptr);
  ASSERT_TRUE(started) << ::GetLastError();
  ::WaitForSingleObject(application.hProcess, INFINITE);
  DWORD code = 99;
  ::GetExitCodeProcess(application.hProcess, &code);
  ::CloseHandle(application.hThread);
  ::CloseHandle(application.hProcess);
  EXPECT_EQ(code, 0u);

  // The installer runs on its own; wait until it has written its note.
  for (int i = 0; i < 200 && read_file(marker).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  wchar_t folder[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, folder);
  std::string note = "\"";
  note += win32::narrow(program.wstring());
  note += "\"\n";
  note += win32::narrow(folder);
  note += "\n";
  EXPECT_EQ(read_file(marker), note);
}

TEST(Win32ProcessStart, ProgramTheSystemCannotStartIsReportedAndNothingEnds) {
  temp_dir dir;
  write_file(dir / "not a program.exe", "plain text\n");
  const std::pair<fs::path, const char *> cases[] = {
      {dir / "not a program.exe", "(os error 193)"}, // ERROR_BAD_EXE_FORMAT
      {dir / "missing.exe", "(os error 2)"},         // ERROR_FILE_NOT_FOUND
  };
  for (const auto &[program, code] : cases) {
    SCOPED_TRACE(program.string());
    auto outcome = host::start_installer_and_exit(program);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().message.starts_with("Failed to start installer: "))
        << outcome.error();
    EXPECT_TRUE(outcome.error().message.ends_with(code)) << outcome.error();
  }
}

} // namespace
