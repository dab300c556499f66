#include "commands/scan_folder.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <dirent.h>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

// The names a plain readdir() loop sees, in its order.
std::vector<std::string> listing_order(const fs::path &dir) {
  std::vector<std::string> names;
  DIR *d = ::opendir(dir.c_str());
  while (const dirent *e = ::readdir(d))
    names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

class ScanFolder : public testing::Test {
protected:
  void SetUp() override {
    for (const char *name :
         {"cat.PNG", "photo.Jpeg", "anim.GIF", "pic.webp", "old.BMP", "x.jpg",
          "cat_taged_funny_cute.png", "cat_taged_.png", "notaged.png", "猫_taged_开心.png",
          "notes.txt", "archive.png.zip", ".png", "noext", "file.", "a\\b.png", "bad\xff.png"})
      write_file(dir / name, "x");
    fs::create_directory(dir / "holiday.png");
    write_file(dir / "holiday.png" / "inner.png", "x");
    fs::create_symlink("cat.PNG", dir / "link.png");
    fs::create_symlink("holiday.png", dir / "dirlink.png");
    fs::create_symlink("gone.png", dir / "broken.png");
  }

  temp_dir dir;
};

TEST_F(ScanFolder, ListsPicturesByExtensionInListingOrder) {
  auto scanned = scan_folder(dir.str());
  ASSERT_TRUE(scanned) << scanned.error();

  const std::map<std::string, std::pair<bool, std::vector<std::string>>> expected = {
      {"cat.PNG", {false, {}}},
      {"photo.Jpeg", {false, {}}},
      {"anim.GIF", {false, {}}},
      {"pic.webp", {false, {}}},
      {"old.BMP", {false, {}}},
      {"x.jpg", {false, {}}},
      {"cat_taged_funny_cute.png", {true, {"funny", "cute"}}},
      {"cat_taged_.png", {true, {}}},
      {"notaged.png", {true, {}}},
      {"猫_taged_开心.png", {true, {"开心"}}},
      {"a\\b.png", {false, {}}}, // a backslash is an ordinary character here
      {"link.png", {false, {}}},
  };
  std::vector<std::string> names;
  for (const auto &f : scanned.value()) {
    SCOPED_TRACE(f.name);
    names.push_back(f.name);
    EXPECT_EQ(f.path, dir.str() + "/" + f.name);
    const auto it = expected.find(f.name);
    ASSERT_NE(it, expected.end()) << "listed but not a picture";
    EXPECT_EQ(f.is_tagged, it->second.first);
    EXPECT_EQ(f.tags, it->second.second);
  }
  EXPECT_EQ(names.size(), expected.size());

  auto order = listing_order(dir.path());
  std::erase_if(order, [&](const std::string &n) { return !expected.contains(n); });
  EXPECT_EQ(names, order);
}

TEST_F(ScanFolder, JoinsWithOneSeparator) {
  const std::string with_slash = dir.str() + "/";
  auto scanned = scan_folder(with_slash);
  ASSERT_TRUE(scanned) << scanned.error();
  ASSERT_FALSE(scanned.value().empty());
  for (const auto &f : scanned.value())
    EXPECT_EQ(f.path, with_slash + f.name);

  // The caller's spelling of the folder stays as it is.
  const std::string dotted = dir.str() + "/./";
  auto again = scan_folder(dotted);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again.value().front().path, dotted + again.value().front().name);
}

TEST(ScanFolderErrors, ReportsMissingAndUnreadableFolders) {
  temp_dir dir;
  write_file(dir / "cat.png", "x");
  fs::create_directory(dir / "empty");
  const std::string with_nul = dir.str() + std::string("\0/elsewhere", 11);

  const std::pair<std::string, std::string> cases[] = {
      {(dir / "missing").string(), "Folder does not exist"},
      {"", "Folder does not exist"},
      {with_nul, "Folder does not exist"},
      {(dir / "cat.png").string(), "Failed to read folder: Not a directory (os error 20)"},
      {(dir / "cat.png").string() + "/", "Folder does not exist"},
  };
  for (const auto &[path, error] : cases) {
    SCOPED_TRACE(path);
    auto scanned = scan_folder(path);
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().message, error);
  }

  auto empty = scan_folder((dir / "empty").string());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty.value().empty());
}

TEST(ScanFolderErrors, UnlistableFolderFails) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root reads any folder";
  temp_dir dir;
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::none);
  auto scanned = scan_folder((dir / "locked").string());
  fs::permissions(dir / "locked", fs::perms::owner_all);
  ASSERT_FALSE(scanned);
  EXPECT_EQ(scanned.error().message, "Failed to read folder: Permission denied (os error 13)");
}

TEST(PictureName, RecognisesTheSixExtensionsInAnyCase) {
  for (const char *name : {"a.png", "a.PNG", "a.jpg", "a.JpG", "a.jpeg", "a.JPEG", "a.gif",
                           "a.webp", "a.WebP", "a.bmp", "a.b.Bmp", "_.gif"})
    EXPECT_TRUE(is_picture_name(name)) << name;
  for (const char *name : {"a.pn", "a.pngx", "a.png.zip", ".png", "png", "a.", "a.jpe", "a.ｐｎｇ",
                           "a.pnG ", "a.svg", "..", ""})
    EXPECT_FALSE(is_picture_name(name)) << name;
}

} // namespace
