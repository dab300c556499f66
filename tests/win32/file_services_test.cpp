// The Windows file services behind scan_folder, rename_with_tags and the app data files, run
// against real folders with Chinese names.
#include "commands/copy_image_file.hpp"
#include "commands/rename_with_tags.hpp"
#include "commands/scan_folder.hpp"
#include "commands/trash_picture.hpp"
#include "core/file_identity.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/native_path.hpp"
#include "core/os_error.hpp"
#include "core/win32/recycle_bin.hpp"
#include "core/win32/utf16.hpp"
#include "fake_app_handle.hpp"
#include "media/clipboard_encodings.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::names_in;
using meme::testing_support::read_file;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

fs::path u8(std::string_view utf8) {
  return path_from_utf8(utf8);
}

// A folder whose own name is Chinese, so that every path crosses the system in UTF-16.
struct chinese_folder {
  temp_dir root;
  fs::path path = root.path() / u8("表情包");
  std::string text = path_to_utf8(path);
  chinese_folder() { fs::create_directory(path); }
};

TEST(WindowsScan, ListsChineseNamesWithBackslashPaths) {
  chinese_folder dir;
  for (const char *name : {"猫.png", "狗_taged_开心_可爱.JPG", "动图.gif", "说明.txt", "无后缀"})
    write_file(dir.path / u8(name), "x");
  fs::create_directory(dir.path / u8("文件夹.png"));

  const std::map<std::string, std::vector<std::string>> expected = {
      {"猫.png", {}}, {"狗_taged_开心_可爱.JPG", {"开心", "可爱"}}, {"动图.gif", {}}};
  for (const std::string &folder : {dir.text, dir.text + "\\", dir.text + "/"}) {
    SCOPED_TRACE(folder);
    auto scanned = scan_folder(folder);
    ASSERT_TRUE(scanned) << scanned.error();
    std::set<std::string> listed;
    for (const auto &f : scanned.value()) {
      SCOPED_TRACE(f.name);
      listed.insert(f.name);
      const auto it = expected.find(f.name);
      ASSERT_NE(it, expected.end());
      // One backslash between folder and name, unless the folder already ends in a separator.
      const bool ends = folder.back() == '\\' || folder.back() == '/';
      EXPECT_EQ(f.path, folder + (ends ? "" : "\\") + f.name);
      EXPECT_EQ(f.tags, it->second);
      EXPECT_TRUE(fs::exists(u8(f.path)));
    }
    EXPECT_EQ(listed.size(), expected.size());
  }

  // The caller's forward slashes stay as written; the name is joined with a backslash.
  std::string slashed = dir.text;
  for (char &c : slashed)
    if (c == '\\')
      c = '/';
  auto scanned = scan_folder(slashed);
  ASSERT_TRUE(scanned) << scanned.error();
  for (const auto &f : scanned.value())
    EXPECT_EQ(f.path, slashed + "\\" + f.name);
}

TEST(WindowsScan, ReportsMissingFoldersAndFiles) {
  chinese_folder dir;
  write_file(dir.path / u8("猫.png"), "x");
  EXPECT_EQ(scan_folder(dir.text + "\\不存在").error().message, "Folder does not exist");
  EXPECT_EQ(scan_folder("").error().message, "Folder does not exist");

  // A file passes the existence check and fails when it is listed, with the system's text.
  auto file = scan_folder(dir.text + "\\猫.png");
  ASSERT_FALSE(file);
  EXPECT_TRUE(file.error().message.starts_with("Failed to read folder: ")) << file.error();
  EXPECT_TRUE(file.error().message.ends_with(")")) << file.error();
  EXPECT_NE(file.error().message.find(" (os error "), std::string::npos) << file.error();
}

TEST(WindowsRename, RenamesChineseNamesInPlace) {
  chinese_folder dir;
  struct rename_case {
    std::string old_name;
    std::vector<std::string> tags;
    std::string new_name;
  };
  const rename_case cases[] = {
      {"猫.png", {"开心", "难过"}, "猫_taged_开心_难过.png"},
      {"猫_taged_开心_难过.png", {"难过"}, "猫_taged_难过.png"},
      // Letter case only: the same file under its new spelling.
      {"cat_taged_Funny.png", {"funny"}, "cat_taged_funny.png"},
      {"CAT.PNG", {"x"}, "CAT_taged_x.PNG"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.old_name);
    fs::remove_all(dir.path);
    fs::create_directory(dir.path);
    write_file(dir.path / u8(c.old_name), "picture");
    auto renamed = rename_with_tags(dir.text + "\\" + c.old_name, c.tags);
    ASSERT_TRUE(renamed) << renamed.error();
    EXPECT_EQ(renamed.value(), dir.text + "\\" + c.new_name);
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{c.new_name});
    EXPECT_EQ(read_file(dir.path / u8(c.new_name)), "picture");
  }

  // A folder written with forward slashes keeps them; the new name joins with a backslash.
  std::string slashed = dir.text;
  for (char &c : slashed)
    if (c == '\\')
      c = '/';
  fs::remove_all(dir.path);
  fs::create_directory(dir.path);
  write_file(dir.path / u8("猫.png"), "picture");
  auto renamed = rename_with_tags(slashed + "/猫.png", {"x"});
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed.value(), slashed + "\\猫_taged_x.png");
}

TEST(WindowsRename, CaseChangeIsDirectWhereTheSystemDoesItAndNeverHalfDone) {
  chinese_folder dir;
  write_file(dir.path / u8("猫_taged_A.png"), "picture");
  const std::string from = dir.text + "\\猫_taged_A.png", to = dir.text + "\\猫_taged_a.png";
  // Windows renames in one step; Wine reports success and keeps the old spelling, which must be
  // told apart so the two steps follow.
  const bool direct = rename_letter_case(from, to).has_value();
  EXPECT_EQ(names_in(dir.path),
            std::set<std::string>{direct ? "猫_taged_a.png" : "猫_taged_A.png"});

  // The two steps, stopped between them: the scan still lists the picture, tags and all.
  auto temp = move_to_temporary_name(direct ? to : from, dir.text,
                                     direct ? "猫_taged_a.png" : "猫_taged_A.png");
  ASSERT_TRUE(temp) << temp.error();
  auto scanned = scan_folder(dir.text);
  ASSERT_TRUE(scanned) << scanned.error();
  ASSERT_EQ(scanned.value().size(), 1u);
  EXPECT_EQ(scanned.value().front().path, temp.value());
  EXPECT_TRUE(scanned.value().front().name.starts_with("rename-")) << scanned.value().front().name;
  EXPECT_EQ(scanned.value().front().tags, std::vector<std::string>{direct ? "a" : "A"});
  ASSERT_TRUE(move_from_temporary_name(temp.value(), to, from));
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{"猫_taged_a.png"});
}

TEST(WindowsRename, NeverReplacesAnotherFile) {
  chinese_folder dir;
  write_file(dir.path / u8("狗.png"), "plain dog");
  write_file(dir.path / u8("狗_taged_可爱.png"), "cute dog");
  fs::create_directory(dir.path / u8("狗_taged_文件夹.png"));
  // Another file that differs only in letter case is still the taken name.
  write_file(dir.path / u8("Cat.png"), "cat");
  write_file(dir.path / u8("cat_taged_A.png"), "tagged cat");

  const std::pair<std::string, std::string> cases[] = {
      {"狗.png", "可爱"}, {"狗.png", "文件夹"}, {"Cat.png", "a"}};
  for (const auto &[name, tag] : cases) {
    SCOPED_TRACE(name + " " + tag);
    auto renamed = rename_with_tags(dir.text + "\\" + name, {tag});
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().message,
              "Failed to rename file: " + os_error_text(ERROR_ALREADY_EXISTS));
  }
  EXPECT_EQ(read_file(dir.path / u8("狗.png")), "plain dog");
  EXPECT_EQ(read_file(dir.path / u8("狗_taged_可爱.png")), "cute dog");
  EXPECT_EQ(read_file(dir.path / u8("Cat.png")), "cat");
  EXPECT_EQ(read_file(dir.path / u8("cat_taged_A.png")), "tagged cat");
  EXPECT_EQ(names_in(dir.path),
            (std::set<std::string>{"狗.png", "狗_taged_可爱.png", "狗_taged_文件夹.png", "Cat.png",
                                   "cat_taged_A.png"}));
}

TEST(WindowsRename, RefusalsKeepTheFile) {
  chinese_folder dir;
  write_file(dir.path / u8("猫.png"), "x");
  const std::string cat = dir.text + "\\猫.png";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"a\\b"}, "Invalid filename"},
      {{"a/b"}, "Invalid filename"},
      {{"a?b"}, "Failed to rename file: " + os_error_text(ERROR_INVALID_NAME)},
  };
  for (const auto &[tags, error] : cases) {
    SCOPED_TRACE(tags.front());
    auto renamed = rename_with_tags(cat, tags);
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().message, error);
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{"猫.png"});
  }
  EXPECT_EQ(rename_with_tags(dir.text + "\\不存在.png", {"a"}).error().message,
            "File does not exist");
  EXPECT_EQ(rename_with_tags("C:\\", {"a"}).error().message, "Invalid filename");
}

// Every character Windows refuses in a name, and a name ending in a dot or blank, is refused
// before the system is asked (behind "\\?\" a ':' would name a stream): the file stays.
TEST(WindowsRename, NamesWindowsRefusesKeepTheFile) {
  chinese_folder dir;
  write_file(dir.path / u8("猫.png"), "x");
  write_file(dir.path / u8("说明"), "x");
  const std::pair<std::string, std::string> cases[] = {
      {"猫.png", "a<b"}, {"猫.png", "a>b"}, {"猫.png", "a:b"}, {"猫.png", "a\"b"},
      {"猫.png", "a|b"}, {"猫.png", "a?b"}, {"猫.png", "a*b"}, {"猫.png", "a\x01b"},
      {"说明", "a."},    {"说明", "a "},
  };
  for (const auto &[name, tag] : cases) {
    SCOPED_TRACE(tag);
    auto renamed = rename_with_tags(dir.text + "\\" + name, {tag});
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().message,
              "Failed to rename file: " + os_error_text(ERROR_INVALID_NAME));
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"猫.png", "说明"}));
  }
}

// Windows counts a name in UTF-16 units: 255 of them pass whatever their bytes, one more is
// refused before the system is asked.
TEST(WindowsRename, NameLengthLimitIsCountedInUtf16Units) {
  auto repeated = [](std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
      out += text;
    return out;
  };
  struct length_case {
    std::string name, error;
  };
  const length_case cases[] = {
      {repeated("猫", 255), ""}, // 765 bytes
      {repeated("猫", 256), "File name too long: 256 UTF-16 units, 1 over the limit of 255"},
      {repeated("😀", 127) + "a", ""}, // each outside the BMP takes two units
      {repeated("😀", 128), "File name too long: 256 UTF-16 units, 1 over the limit of 255"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name.size());
    auto fits = check_file_name_length(c.name);
    EXPECT_EQ(fits ? "" : fits.error().message, c.error);
  }

  // Through the rename, in plain letters, which every file system under Wine takes.
  chinese_folder dir;
  write_file(dir.path / "p.png", "x");
  auto too_long = rename_with_tags(dir.text + "\\p.png", {std::string(244, 'a')});
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message,
            "File name too long: 256 UTF-16 units, 1 over the limit of 255");
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{"p.png"});
  auto longest = rename_with_tags(dir.text + "\\p.png", {std::string(243, 'a')});
  ASSERT_TRUE(longest) << longest.error();
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{"p_taged_" + std::string(243, 'a') + ".png"});
}

TEST(WindowsReplaceFile, ReplacesOrLeavesTheOldFileWhole) {
  chinese_folder dir;
  const fs::path file = dir.path / u8("设置.json");
  write_file(file, "old content");
  ASSERT_TRUE(replace_file_atomically(file, "新的"));
  EXPECT_EQ(read_file(file), "新的");
  EXPECT_EQ(names_in(dir.path), std::set<std::string>{"设置.json"});

  // A folder under the name cannot be replaced: the folder stays, no temporary is left.
  const fs::path taken = dir.path / u8("标签.json");
  fs::create_directory(taken);
  write_file(taken / "inside", "kept");
  auto written = replace_file_atomically(taken, "x");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, os_error_text(ERROR_ACCESS_DENIED));
  EXPECT_EQ(read_file(taken / "inside"), "kept");
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"设置.json", "标签.json"}));

  EXPECT_EQ(replace_file_atomically(dir.path / u8("无") / "f.json", "x").error().message,
            os_error_text(ERROR_PATH_NOT_FOUND));
}

TEST(WindowsFileQueries, SameFileAndPathInfo) {
  chinese_folder dir;
  write_file(dir.path / u8("猫.png"), "12345");
  const std::string cat = dir.text + "\\猫.png";
  EXPECT_TRUE(is_same_file(cat, dir.text + "/猫.PNG"));
  EXPECT_FALSE(is_same_file(cat, dir.text));
  EXPECT_FALSE(is_same_file(cat, dir.text + "\\不存在.png"));

  const auto info = query_path(cat);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_regular);
  EXPECT_EQ(info->size, 5u);
  EXPECT_TRUE(query_path(dir.path)->is_directory);
  EXPECT_FALSE(query_path(dir.text + "\\不存在"));

  ASSERT_TRUE(make_directories(dir.path / u8("一") / u8("二")));
  EXPECT_TRUE(fs::is_directory(dir.path / u8("一") / u8("二")));
  EXPECT_TRUE(make_directories(dir.path / u8("一")));
  EXPECT_TRUE(is_already_exists(make_directories(dir.path / u8("猫.png")).error().code));
}

TEST(WindowsLongPaths, SystemCallsGetFullPathsInTheLongForm) {
  const std::wstring here = (fs::current_path() / L"猫.png").wstring();
  const std::string long_folder =
      "C:\\" + std::string(100, 'a') + "\\" + std::string(100, 'b') + "\\" + std::string(100, 'c');
  struct path_case {
    std::string given;
    std::wstring wide;
  };
  const path_case cases[] = {
      {"C:\\表情\\猫.png", L"\\\\?\\C:\\表情\\猫.png"},
      {"C:/表情/子/./../猫.png", L"\\\\?\\C:\\表情\\猫.png"},
      {long_folder + "\\猫.png", L"\\\\?\\" + win32::widen(long_folder) + L"\\猫.png"},
      {"\\\\server\\share\\表情\\猫.png", L"\\\\?\\UNC\\server\\share\\表情\\猫.png"},
      {"//server/share/表情/猫.png", L"\\\\?\\UNC\\server\\share\\表情\\猫.png"},
      {"猫.png", L"\\\\?\\" + here},
      // Already in a form the system takes as it is.
      {"\\\\?\\C:\\表情/猫.png", L"\\\\?\\C:\\表情/猫.png"},
      {"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
      {"", L""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(win32::system_path(c.given), c.wide);
    EXPECT_EQ(win32::system_path(win32::widen(c.given)), c.wide);
  }
}

// Tags lengthen a name: a picture whose path passes 300 UTF-16 units stays reachable.
TEST(WindowsLongPaths, APictureTagsMadeLongIsScannedRenamedReadAndCopied) {
  chinese_folder dir;
  std::string folder = dir.text; // each name under 255 units, as every file system wants
  while (win32::widen(folder).size() < 230)
    folder += "\\" + std::string(60, 'x');
  ASSERT_TRUE(make_directories(u8(folder)));
  const std::string png = media::encode_png(testing_support::sample_rgba()).value();
  ASSERT_TRUE(replace_file_atomically(u8(folder + "\\猫.png"), png));

  const std::vector<std::string> tags = {"开心",
                                         "难过",
                                         "可爱的小猫咪们",
                                         "一个相当长的标签",
                                         "another rather long tag",
                                         "and one more to be sure"};
  auto renamed = rename_with_tags(folder + "\\猫.png", tags);
  ASSERT_TRUE(renamed) << renamed.error();
  const std::string picture = renamed.value();
  ASSERT_GE(win32::widen(picture).size(), 300u);

  auto scanned = scan_folder(folder);
  ASSERT_TRUE(scanned) << scanned.error();
  ASSERT_EQ(scanned.value().size(), 1u);
  EXPECT_EQ(scanned.value()[0].path, picture);
  EXPECT_EQ(scanned.value()[0].tags, tags);

  const auto info = query_path(picture);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_regular);
  EXPECT_EQ(read_file_bytes(u8(picture)).value(), png);

  testing_support::fake_app_handle app;
  ASSERT_TRUE(copy_image_file(app, picture));
  ASSERT_TRUE(app.clipboard_image);
  EXPECT_EQ(app.clipboard_image->pixels, testing_support::sample_rgba().pixels);

  // Longer still, then short again.
  auto longer = rename_with_tags(picture, {"再加一个标签让它更长一些", "更长"});
  ASSERT_TRUE(longer) << longer.error();
  EXPECT_TRUE(is_same_file(longer.value(), longer.value()));
  auto back = rename_with_tags(longer.value(), {"短"});
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value(), folder + "\\猫_taged_短.png");
  EXPECT_EQ(read_file_bytes(u8(back.value())).value(), png);
}

TEST(WindowsErrorText, SystemMessageThenTheCode) {
  // The wording differs between Windows versions and Wine: the form and the code are checked.
  for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                           ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS, ERROR_INVALID_NAME}) {
    SCOPED_TRACE(code);
    const std::string text = os_error_text(static_cast<int>(code));
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    ASSERT_TRUE(text.ends_with(suffix)) << text;
    const std::string message = text.substr(0, text.size() - suffix.size());
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(message.back(), ' ');
  }
  EXPECT_TRUE(is_already_exists(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(is_already_exists(ERROR_FILE_EXISTS));
  EXPECT_FALSE(is_already_exists(ERROR_FILE_NOT_FOUND));

  // std::filesystem may report an errno; it is described by the system code it stands for.
  const std::pair<std::error_code, DWORD> filesystem_cases[] = {
      {std::error_code(ENOENT, std::generic_category()), ERROR_FILE_NOT_FOUND},
      {std::error_code(EACCES, std::generic_category()), ERROR_ACCESS_DENIED},
      {std::error_code(ERROR_PATH_NOT_FOUND, std::system_category()), ERROR_PATH_NOT_FOUND},
  };
  for (const auto &[error, code] : filesystem_cases)
    EXPECT_EQ(os_error_text(error), os_error_text(static_cast<int>(code))) << error.message();
}

// The recycle bin is never a way to erase: the picture is in it, or it is where it was, with its
// bytes. (Wine's shell implements no IFileOperation, so there it is always the second.)
TEST(WindowsTrash, APictureGoesToTheRecycleBinOrStaysWithItsBytes) {
  chinese_folder folder;
  const fs::path picture = folder.path / u8("开心 #1.png");
  write_file(picture, "png bytes");

  const auto trashed = trash_picture(path_to_utf8(picture));

  if (trashed.has_value()) {
    EXPECT_FALSE(fs::exists(picture));
  } else {
    EXPECT_TRUE(trashed.error().message.starts_with("无法移到回收站，图片仍在原处："))
        << trashed.error();
    EXPECT_EQ(read_file(picture), "png bytes");
  }
}

TEST(WindowsTrash, RefusesWhatIsNotAPictureFile) {
  chinese_folder folder;
  fs::create_directories(folder.path / u8("文件夹.png") / u8("里面"));
  const std::pair<std::string, std::string> cases[] = {
      {folder.text + "\\gone.png", "图片已不在文件夹中"},
      {folder.text + "\\文件夹.png", "这是一个文件夹，不是图片，未移动"},
  };
  for (const auto &[path, error] : cases) {
    const auto trashed = trash_picture(path);
    ASSERT_FALSE(trashed.has_value()) << path;
    EXPECT_EQ(trashed.error().message, error);
  }
  EXPECT_TRUE(fs::exists(folder.path / u8("文件夹.png") / u8("里面")));
}

// Wine keeps deleted files elsewhere than the shell's $Recycle.Bin: the deletion is made here as
// the shell makes it, a move within the volume beside a version 2 record of where it came from.
struct recycled {
  fs::path file, record;
};

recycled recycle_as_the_shell_does(const fs::path &picture, const std::wstring &key) {
  const std::wstring original = win32::widen(path_to_utf8(picture));
  const auto folder = win32::recycle_bin_folder(original);
  EXPECT_TRUE(folder);
  fs::create_directories(*folder);
  const std::wstring extension = picture.extension().wstring();
  const recycled went{fs::path(*folder) / (L"$R" + key + extension),
                      fs::path(*folder) / (L"$I" + key + extension)};
  std::string record(28 + (original.size() + 1) * sizeof(wchar_t), '\0');
  const std::int64_t version = 2;
  const std::uint32_t units = static_cast<std::uint32_t>(original.size() + 1);
  std::memcpy(record.data(), &version, sizeof version);
  std::memcpy(record.data() + 24, &units, sizeof units);
  std::memcpy(record.data() + 28, original.data(), original.size() * sizeof(wchar_t));
  fs::rename(picture, went.file);
  write_file(went.record, record);
  return went;
}

TEST(WindowsTrash, APictureComesBackFromTheRecycleBinAndNoOtherOfTheSameName) {
  chinese_folder folder;
  const fs::path picture = folder.path / u8("猫 同名.png");
  write_file(picture, "first");
  const auto first = identity_of(path_to_utf8(picture));
  const recycled first_went = recycle_as_the_shell_does(picture, L"A1B2C3");
  write_file(picture, "second, another picture");
  const auto second = identity_of(path_to_utf8(picture));
  const recycled second_went = recycle_as_the_shell_does(picture, L"D4E5F6");
  ASSERT_TRUE(first && second);

  ASSERT_TRUE(restore_trashed_picture(path_to_utf8(picture), identity_text(*first)));
  EXPECT_EQ(read_file(picture), "first");
  EXPECT_FALSE(fs::exists(first_went.file));
  EXPECT_FALSE(fs::exists(first_went.record));

  // never over a file under its name: the second stays in the recycle bin
  const auto taken = restore_trashed_picture(path_to_utf8(picture), identity_text(*second));
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "原位置已有同名文件，图片仍在回收站中");
  EXPECT_TRUE(fs::exists(second_went.record));
  fs::remove(picture);
  ASSERT_TRUE(restore_trashed_picture(path_to_utf8(picture), identity_text(*second)));
  EXPECT_EQ(read_file(picture), "second, another picture");

  // put back or emptied since: not there any more
  const auto gone = restore_trashed_picture(path_to_utf8(picture), identity_text(*second));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "回收站里找不到这张图片");
  fs::remove_all(first_went.file.parent_path());
}

TEST(WindowsTrash, WithoutTheShellsRecycleBinFolderTheNoticeSaysWhereThePictureIs) {
  chinese_folder folder;
  const fs::path picture = folder.path / u8("开心.png");
  const auto bin = win32::recycle_bin_folder(win32::widen(path_to_utf8(picture)));
  ASSERT_TRUE(bin);
  std::error_code ignored;
  fs::remove_all(*bin, ignored);
  const auto restored = restore_trashed_picture(path_to_utf8(picture), "1-2-3-4");
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().message, "图片仍在回收站中，请从回收站还原");
}

TEST(WindowsTrash, ARecordOfTheRecycleBinNamesWhereItsFileCameFrom) {
  const std::wstring path = L"C:\\表情包\\猫.png";
  std::string v1(24 + MAX_PATH * sizeof(wchar_t), '\0');
  v1[0] = 1;
  std::memcpy(v1.data() + 24, path.data(), path.size() * sizeof(wchar_t));
  EXPECT_EQ(win32::recycled_from(v1), path);
  EXPECT_EQ(win32::recycled_from(v1.substr(0, 30)), std::nullopt);
  std::string v3 = v1;
  v3[0] = 3;
  EXPECT_EQ(win32::recycled_from(v3), std::nullopt);
  EXPECT_EQ(win32::recycled_from(""), std::nullopt);
}

} // namespace
