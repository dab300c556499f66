#include "host/win32/folder_picker.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace meme;

namespace {

TEST(Win32FolderPicker, PathsComeBackAsUtf8UnlessTheyAreNotValidUtf16) {
  const std::pair<std::wstring, std::optional<std::string>> cases[] = {
      {L"D:\\memes", "D:\\memes"},
      {L"D:\\", "D:\\"},
      {L"\\\\server\\share\\表情包", "\\\\server\\share\\表情包"},
      {L"C:\\x\xD83D\xDE00", "C:\\x😀"},         // a surrogate pair
      {L"C:\\x\xD83D", std::nullopt},             // a high surrogate at the end
      {L"C:\\x\xD83Dy", std::nullopt},            // a high surrogate before a plain letter
      {L"C:\\x\xDE00y", std::nullopt},            // a low surrogate alone
  };
  for (const auto &[path, expected] : cases) {
    SCOPED_TRACE(testing::Message() << path.size() << " UTF-16 units");
    EXPECT_EQ(win32::strict_utf8(path), expected);
  }
}

// The dialogs this process has open now.
std::vector<HWND> open_dialogs() {
  std::vector<HWND> found;
  ::EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        wchar_t name[16] = L"";
        ::GetClassNameW(window, name, 16);
        if (process == ::GetCurrentProcessId() && std::wstring_view(name) == L"#32770" &&
            ::IsWindowVisible(window))
          reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> wait_for_dialogs(std::size_t count) {
  for (int i = 0; i < 400; ++i) {
    auto dialogs = open_dialogs();
    if (dialogs.size() >= count)
      return dialogs;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return open_dialogs();
}

TEST(Win32FolderPicker, TwoDialogsOpenSideBySideAndCancellingAnswersNothing) {
  auto first = std::async(std::launch::async, win32::pick_folder_blocking);
  auto second = std::async(std::launch::async, win32::pick_folder_blocking);
  const auto dialogs = wait_for_dialogs(2);
  ASSERT_EQ(dialogs.size(), 2u) << "the dialogs did not open";
  for (HWND dialog : dialogs) {
    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), nullptr); // no owner: every window stays usable
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  EXPECT_EQ(first.get(), std::nullopt);
  EXPECT_EQ(second.get(), std::nullopt);
}

} // namespace
