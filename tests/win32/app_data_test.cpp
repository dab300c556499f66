// The settings and vocabulary files through the real commands, in an app data folder whose
// path holds Chinese characters, and the folder the application uses on Windows.
#include "commands/settings.hpp"
#include "commands/tags.hpp"
#include "core/app_data_dir.hpp"
#include "core/native_path.hpp"
#include "core/win32/known_folders.hpp"
#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::fake_app_handle;
using meme::testing_support::read_file;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

TEST(WindowsAppData, SettingsAndTagsRoundTripUnderAChinesePath) {
  temp_dir root;
  const fs::path data_dir = root.path() / path_from_utf8("用户") / "AppData" / "com.nuonuo.app";
  fake_app_handle app{data_dir};

  // Nothing saved yet: empty answers, and nothing is created.
  EXPECT_EQ(load_settings(app).value(), std::nullopt);
  EXPECT_TRUE(load_tags(app).value().empty());
  EXPECT_FALSE(fs::exists(data_dir));

  const std::string folders[] = {"D:\\memes", "D:\\表情包\\猫 狗", "", "C:/混合/斜杠"};
  for (const std::string &folder : folders) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(save_settings(app, folder));
    EXPECT_EQ(load_settings(app).value(), std::optional<std::string>(folder));
  }
  ASSERT_TRUE(save_settings(app, "D:\\memes"));
  EXPECT_EQ(read_file(data_dir / "settings.json"), R"({"folder_path":"D:\\memes"})");

  const std::vector<std::string> tags = {"开心", "难过", "b", "a", "b"};
  ASSERT_TRUE(save_tags(app, tags));
  EXPECT_EQ(load_tags(app).value(), tags);
  EXPECT_EQ(read_file(data_dir / "tags.json"), R"({"tags":["开心","难过","b","a","b"]})");

  // Only the two files: no temporary is left behind.
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(data_dir))
    names.push_back(path_to_utf8(e.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"settings.json", "tags.json"}));
}

TEST(WindowsAppData, UnreadableAndUnwritableFilesFailWithTheSystemText) {
  temp_dir root;
  const fs::path data_dir = root.path() / path_from_utf8("数据");
  fake_app_handle app{data_dir};
  // A folder where the file should be: it can be neither read nor replaced.
  fs::create_directories(data_dir / "settings.json");
  write_file(data_dir / "tags.json", "{\"tags\":[\"a\"]}");

  auto loaded = load_settings(app);
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().message.starts_with("Failed to read settings: ")) << loaded.error();
  EXPECT_TRUE(loaded.error().message.ends_with(" (os error 5)")) << loaded.error();
  auto saved = save_settings(app, "D:\\x");
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().message.starts_with("Failed to write settings: ")) << saved.error();
  EXPECT_TRUE(fs::is_directory(data_dir / "settings.json"));

  // The app data folder cannot be made below a file.
  fake_app_handle below_file{data_dir / "tags.json" / "com.nuonuo.app"};
  auto refused = save_tags(below_file, {"x"});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("Failed to create app data dir: "))
      << refused.error();
  EXPECT_EQ(read_file(data_dir / "tags.json"), "{\"tags\":[\"a\"]}");
}

TEST(WindowsAppData, DefaultFolderIsTheRoamingAppDataFolder) {
  auto dir = default_app_data_dir();
  ASSERT_TRUE(dir) << dir.error();
  const std::string text = path_to_utf8(dir.value());
  EXPECT_TRUE(dir.value().is_absolute()) << text;
  EXPECT_TRUE(text.ends_with("\\AppData\\Roaming\\com.nuonuo.app")) << text;
}

// Browser caches do not roam: the web view's profile goes below the local folder.
TEST(WindowsAppData, LocalFolderIsTheLocalAppDataFolder) {
  auto dir = win32::local_app_data_dir();
  ASSERT_TRUE(dir) << dir.error();
  const std::string text = path_to_utf8(dir.value());
  EXPECT_TRUE(dir.value().is_absolute()) << text;
  EXPECT_TRUE(text.ends_with("\\AppData\\Local\\com.nuonuo.app")) << text;
  EXPECT_NE(dir.value(), default_app_data_dir().value());
}

// What the program can make again (the GIFs of animated pictures) does not roam either.
TEST(WindowsAppData, CacheFolderIsInTheLocalAppDataFolder) {
  auto dir = default_cache_dir();
  ASSERT_TRUE(dir) << dir.error();
  const std::string text = path_to_utf8(dir.value());
  EXPECT_TRUE(text.ends_with("\\AppData\\Local\\com.nuonuo.app\\cache")) << text;
}

} // namespace
