#include "commands/trash_picture.hpp"

#include "bridge/command_table.hpp"
#include "core/file_identity.hpp"
#include "fake_app_handle.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

  const auto before = identity_of(picture.string());
  const auto trashed = trash_picture(picture.string());
  ASSERT_TRUE(trashed.has_value()) << trashed.error();

  // the identity of what went, as the undo finds it in the trash
  EXPECT_EQ(trashed.value(), before);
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
  EXPECT_TRUE(trashed.error().message.starts_with("无法移到回收站，图片仍在原处："))
      << trashed.error();
  EXPECT_EQ(read_file(picture), "gif bytes");
}

TEST(RestoreTrashedPicture, PutsBackTheFileThatWentAndNoOtherOfTheSameName) {
  const fs::path picture = home / "pictures" / "猫 同名.png";
  write_file(picture, "first");
  const auto first = trash_picture(picture.string());
  write_file(picture, "second, another picture");
  const auto second = trash_picture(picture.string());
  ASSERT_TRUE(first && second);
  ASSERT_NE(first.value(), second.value());

  ASSERT_TRUE(restore_trashed_picture(picture.string(), identity_text(first.value())));
  EXPECT_EQ(read_file(picture), "first");
  // its information file went with it; the other's stays
  EXPECT_FALSE(fs::exists(trash / "info" / "猫 同名.png.trashinfo"));

  // never over a file under its name: the second stays in the trash
  const auto taken = restore_trashed_picture(picture.string(), identity_text(second.value()));
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "原位置已有同名文件，图片仍在回收站中");
  EXPECT_EQ(read_file(picture), "first");
  fs::remove(picture);
  ASSERT_TRUE(restore_trashed_picture(picture.string(), identity_text(second.value())));
  EXPECT_EQ(read_file(picture), "second, another picture");
}

TEST(RestoreTrashedPicture, APictureNoLongerInTheTrashIsSaidSo) {
  const fs::path picture = home / "pictures" / "emptied.png";
  write_file(picture, "picture");
  const auto trashed = trash_picture(picture.string());
  ASSERT_TRUE(trashed);
  // the user emptied the trash, or put it back and changed it
  for (const auto &entry : fs::directory_iterator(trash / "files"))
    if (entry.path().filename().string().starts_with("emptied.png"))
      write_file(entry.path(), "written since");
  struct refusal {
    std::string identity;
    std::string error;
  };
  const refusal cases[] = {
      {identity_text(trashed.value()), "回收站里找不到这张图片"},
      {"not an identity", "回收站里找不到这张图片"},
  };
  for (const auto &c : cases) {
    const auto restored = restore_trashed_picture(picture.string(), c.identity);
    ASSERT_FALSE(restored) << c.identity;
    EXPECT_EQ(restored.error().message, c.error);
  }
  EXPECT_FALSE(fs::exists(picture));
}

TEST(RestoreTrashedPicture, TheCommandAnswersEachPicturesOutcome) {
  const fs::path a = home / "pictures" / "a.png", b = home / "pictures" / "b.png";
  write_file(a, "a");
  write_file(b, "b");
  testing_support::fake_app_handle app;
  const auto run = [&](std::string_view name, const nlohmann::json &args) {
    auto reply = find_command(name)->run(args, app);
    EXPECT_TRUE(reply) << reply.error();
    return nlohmann::json::parse(reply ? reply.value() : "null");
  };
  const auto identity_a = run("trash_picture", {{"filePath", a.string()}});
  const auto identity_b = run("trash_picture", {{"filePath", b.string()}});
  write_file(b, "another b");

  const auto answers = run("restore_trashed", {{"filePaths", {a.string(), b.string()}},
                                               {"identities", {identity_a, identity_b}}});

  EXPECT_EQ(answers, nlohmann::json::array({{{"path", a.string()}, {"identity", identity_a}},
                                            {{"error", "原位置已有同名文件，图片仍在回收站中"}}}));
  EXPECT_EQ(read_file(a), "a");
  EXPECT_EQ(read_file(b), "another b");
}

} // namespace
} // namespace meme
