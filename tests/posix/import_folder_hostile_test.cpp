#include "commands/import_folder.hpp"
#include "commands/trash_imported.hpp"
#include "core/file_identity.hpp"
#include "picture_files.hpp"
#include "sparse_file.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace meme {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The undo's trash lives in a private home, on the same volume as the pictures (GLib reads HOME
// and XDG_DATA_HOME once per process, so before main).
const fs::path home =
    fs::temp_directory_path() / ("meme_import_folder_home_" + std::to_string(::getpid()));
const bool home_set = [] {
  fs::remove_all(home);
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  std::atexit([] { fs::remove_all(home); });
  return true;
}();

std::string png_of(std::uint8_t level) {
  rgba_image image{2, 2, std::vector<std::uint8_t>(16, level)};
  return media::encode_png(image).value();
}

std::tm test_time() {
  std::tm t{};
  t.tm_year = 126;
  return t;
}

bool mentions(const std::vector<std::string> &refused, std::string_view text) {
  for (const auto &r : refused)
    if (r.find(text) != std::string::npos)
      return true;
  return false;
}

TEST(ImportFolderHostile, RefusesWhatIsNoPictureOfTheTreeWithoutWaitingOnIt) {
  ASSERT_TRUE(home_set);
  temp_dir root;
  const fs::path target = root / "pictures", source = root / "source", outside = root / "outside";
  fs::create_directories(target);
  fs::create_directories(source / "sub");
  fs::create_directories(outside);
  write_bytes(outside / "secret.png", png_of(50));
  write_bytes(source / "real.png", png_of(1));
  ASSERT_EQ(::mkfifo((source / "管道.png").c_str(), 0644), 0); // no writer: an open waits
  ASSERT_TRUE(make_sparse_file(source / "大.png", (std::uint64_t{1} << 30) + 1));
  fs::create_symlink("环.png", source / "环.png");               // a loop of one
  fs::create_symlink(outside / "secret.png", source / "外.png"); // out of the tree
  fs::create_symlink(outside, source / "外面");                  // a folder out of it
  fs::create_symlink("../real.png", source / "sub" / "内.png");  // inside: its target counts
  fs::create_symlink("..", source / "sub" / "回");               // a folder loop inside
  write_bytes(source / "sub" / "\xff\xfe.png", png_of(2));       // not UTF-8
  // a device, where this user may make one (as /dev/zero: endless bytes)
  const bool device = ::mknod((source / "设备.png").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;

  auto done = import_folder(target.string(), source.string(), test_time(), {});
  ASSERT_TRUE(done) << done.error();
  const auto &o = done.value();
  ASSERT_EQ(o.added.size(), 1u);
  EXPECT_EQ(fs::path(o.added[0]).filename(), "real.png");
  EXPECT_EQ(o.repeated, 0u); // the inside link is not a second picture
  EXPECT_TRUE(mentions(o.refused, "「管道.png」 不是图片"));
  EXPECT_TRUE(mentions(o.refused, "「大.png」 太大"));
  EXPECT_TRUE(mentions(o.refused, "「环.png」 是无法跟随的链接"));
  EXPECT_TRUE(mentions(o.refused, "「外.png」 是指向导入的文件夹之外的链接"));
  EXPECT_TRUE(mentions(o.refused, "「外面」 是指向导入的文件夹之外的链接"));
  EXPECT_TRUE(mentions(o.refused, "一个名称无法识别的文件没有导入"));
  if (device) {
    EXPECT_TRUE(mentions(o.refused, "「设备.png」 不是图片"));
  }
  EXPECT_EQ(o.refused.size(), device ? 7u : 6u);
  EXPECT_EQ(names_in(target), std::set<std::string>{"real.png"});
}

TEST(ImportFolderHostile, TheUndoTrashesTheCopiesMadeAndNothingElse) {
  ASSERT_TRUE(home_set);
  const fs::path target = home / "pictures", source = home / "source";
  fs::create_directories(target);
  fs::create_directories(source);
  write_bytes(target / "mine.png", png_of(9));
  write_bytes(source / "a.png", png_of(1));
  write_bytes(source / "b.png", png_of(2));
  write_bytes(source / "c.png", png_of(3));
  auto done = import_folder(target.string(), source.string(), test_time(), {});
  ASSERT_TRUE(done) << done.error();
  const auto &o = done.value();
  ASSERT_EQ(o.added.size(), 3u);
  std::vector<std::optional<std::string>> identities;
  for (const auto &id : o.identities)
    identities.push_back(identity_text(id));

  // one copy replaced by another file under its name, one moved away by another program
  std::vector<std::string> by_name = o.added;
  std::sort(by_name.begin(), by_name.end());
  fs::remove(by_name[1]);
  write_bytes(by_name[1], png_of(1));
  fs::rename(by_name[2], target / "moved.png");

  auto undone = trash_imported(o.added, identities);
  ASSERT_TRUE(undone) << undone.error();
  std::size_t went = 0;
  for (std::size_t i = 0; i < o.added.size(); ++i) {
    const auto &outcome = undone.value().paths[i];
    if (o.added[i] == by_name[0]) {
      ASSERT_TRUE(outcome) << outcome.error();
      ++went;
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().message, "图片已被其他程序改动或移走，没有移到回收站");
    }
  }
  EXPECT_EQ(went, 1u);
  EXPECT_EQ(names_in(target), (std::set<std::string>{"mine.png", "b.png", "moved.png"}));
  EXPECT_TRUE(fs::exists(home / ".local/share/Trash/files/a.png"));
}

} // namespace
} // namespace meme
