#include "host/win32/folder_picker.hpp"

#include "core/native_path.hpp"
#include "core/win32/com.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <string>

using namespace meme;

namespace {

TEST(Win32FolderPicker, PathsComeBackAsUtf8UnlessTheyAreNotValidUtf16) {
  const std::pair<std::wstring, std::optional<std::string>> cases[] = {
      {L"D:\\memes", "D:\\memes"},
      {L"D:\\", "D:\\"},
      {L"\\\\server\\share\\表情包", "\\\\server\\share\\表情包"},
      {L"C:\\x\xD83D\xDE00", "C:\\x😀"}, // a surrogate pair
      {L"C:\\x\xD83D", std::nullopt},   // a high surrogate at the end
      {L"C:\\x\xD83Dy", std::nullopt},  // a high surrogate before a plain letter
      {L"C:\\x\xDE00y", std::nullopt},  // a low surrogate alone
  };
  for (const auto &[path, expected] : cases) {
    SCOPED_TRACE(testing::Message() << path.size() << " UTF-16 units");
    EXPECT_EQ(host::strict_utf8(path), expected);
  }
}

std::optional<std::string> pictures_folder() {
  PWSTR path = nullptr;
  std::optional<std::string> answer;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path)) && path != nullptr)
    answer = host::strict_utf8(path);
  ::CoTaskMemFree(path);
  return answer;
}

// The dialog opens on the saved folder while it is one, else on the user's pictures folder.
TEST(Win32FolderPicker, OpensOnTheSavedFolderElseOnThePictures) {
  const win32::com_apartment apartment;
  ASSERT_TRUE(apartment.ok);
  testing_support::temp_dir root;
  std::filesystem::create_directory(root.path() / path_from_utf8("表情包 #1"));
  testing_support::write_file(root / "a.png", "x");
  const auto saved = root.str() + "\\表情包 #1";
  const auto pictures = pictures_folder();
  ASSERT_TRUE(pictures);
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {saved, saved},
      {std::nullopt, pictures},
      {root.str() + "\\gone", pictures},
      {root.str() + "\\a.png", pictures},
      {"", pictures},
  };
  for (const auto &[start, opened] : cases) {
    SCOPED_TRACE(start.value_or("(none)"));
    EXPECT_EQ(host::start_folder_path(start), opened);
  }
}

} // namespace
