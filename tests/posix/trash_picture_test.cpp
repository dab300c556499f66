#include "commands/trash_picture.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace meme {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

// GLib reads HOME and XDG_DATA_HOME once per process, so the whole program gets one private home
// before main: the pictures live in it, on the same volume as its trash.
const fs::path home = fs::temp_directory_path() / ("meme_trash_home_" + std::to_string(::getpid()));
const bool home_set = [] {
  fs::remove_all(home);
  fs::create_directories(home / "pictures");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  std::atexit([] { fs::remove_all(home); });
  return true;
}();
const fs::path trash = home / ".local/share/Trash";

TEST(TrashPicture, MovesThePictureIntoTheTrashWithWhereItCameFrom) {
  ASSERT_TRUE(home_set);
  const fs::path picture = home / "pictures" / "开心 #1 & more.png";
  write_file(picture, "png bytes");

  ASSERT_TRUE(trash_picture(picture.string()).has_value());

  EXPECT_FALSE(fs::exists(picture));
  EXPECT_EQ(read_file(trash / "files" / "开心 #1 & more.png"), "png bytes");
  // the desktop puts it back from here: the original path, percent-encoded
  const std::string info = read_file(trash / "info" / "开心 #1 & more.png.trashinfo");
  EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
  EXPECT_NE(info.find("Path=" + (home / "pictures").string() + "/%E5%BC%80%E5%BF%83%20%231"),
            std::string::npos)
      << info;
}

TEST(TrashPicture, RefusesWhatIsNotAPictureFileAndKeepsIt) {
  const fs::path folder = home / "pictures" / "folder.png";
  fs::create_directories(folder / "inside");
  struct refusal {
    std::string path;
    std::string error;
  };
  const refusal cases[] = {
      {(home / "pictures" / "gone.png").string(), "图片已不在文件夹中"},
      {(home / "pictures" / "a.png").string() + std::string(1, '\0') + "b", "图片已不在文件夹中"},
      {folder.string(), "这是一个文件夹，不是图片，未移动"},
  };
  for (const auto &c : cases) {
    const auto trashed = trash_picture(c.path);
    ASSERT_FALSE(trashed.has_value()) << c.path;
    EXPECT_EQ(trashed.error().message, c.error);
  }
  EXPECT_TRUE(fs::exists(folder / "inside"));
}

TEST(TrashPicture, WithoutATrashTheFileStaysAndTheErrorSaysSo) {
  const fs::path picture = home / "pictures" / "kept.gif";
  write_file(picture, "gif bytes");
  // no trash can be made where a file holds its name
  std::error_code ignored;
  fs::rename(trash, home / "Trash.saved", ignored);
  fs::create_directories(trash.parent_path());
  write_file(trash, "not a folder");

  const auto trashed = trash_picture(picture.string());

  fs::remove(trash);
  fs::rename(home / "Trash.saved", trash, ignored);
  ASSERT_FALSE(trashed.has_value());
  EXPECT_TRUE(trashed.error().message.starts_with("无法移到回收站，图片仍在原处：")) << trashed.error();
  EXPECT_EQ(read_file(picture), "gif bytes");
}

} // namespace
} // namespace meme
