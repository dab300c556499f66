#include "commands/settings.hpp"

#include "app_data_fixture.hpp"
#include "system_texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::app_data_test;
using meme::testing_support::folder_in_the_way_text;
using meme::testing_support::folder_permissions_apply;
using meme::testing_support::read_file;
using meme::testing_support::read_only_file_text;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

class Settings : public app_data_test {
protected:
  Settings() : app_data_test("settings.json") {}

  std::size_t entries_in_data_dir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()));
  }
};

TEST_F(Settings, FreshMachineHasNoFolderAndCreatesNothing) {
  auto loaded = load_settings(app);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded.value(), std::nullopt);
  EXPECT_FALSE(fs::exists(root / "share"));
}

TEST_F(Settings, SavesCompactUtf8AndLoadsItBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"D:\\memes", R"({"folder_path":"D:\\memes"})"},
      {"", R"({"folder_path":""})"},
      {"/home/用户/表情包", R"({"folder_path":"/home/用户/表情包"})"},
      {"a\"b\n\x01", R"({"folder_path":"a\"b\n\u0001"})"},
  };
  for (const auto &[folder, bytes] : cases) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(save_settings(app, folder));
    EXPECT_EQ(read_file(file), bytes);
    auto loaded = load_settings(app);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded.value(), folder);
  }
  ASSERT_TRUE(save_settings(app, "D:\\memes"));
  EXPECT_EQ(fs::file_size(file), 27u);
  EXPECT_EQ(entries_in_data_dir(), 1u); // no temporary file left behind
}

TEST_F(Settings, ReadsOnlyAStringUnderFolderPath) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"folder_path":"x","other":[1,2]})", "x"},
      {" \n\t{ \"folder_path\" : \"x\" }\r\n ", "x"},
      {R"({"other":1,"folder_path":"y"})", "y"},
      {R"({})", std::nullopt},
      {R"({"folder_path":1})", std::nullopt},
      {R"({"folder_path":null})", std::nullopt},
      {R"({"folder_path":["x"]})", std::nullopt},
      {R"({"folder_path":{"x":1}})", std::nullopt},
      {R"([])", std::nullopt},
      {R"("x")", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (const auto &[content, folder] : cases) {
    SCOPED_TRACE(content);
    put(content);
    auto loaded = load_settings(app);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded.value(), folder);
  }
}

TEST_F(Settings, FurtherKeysAreDroppedByTheNextSave) {
  put(R"({"folder_path":"x","theme":"dark"})");
  ASSERT_TRUE(save_settings(app, "y"));
  EXPECT_EQ(read_file(file), R"({"folder_path":"y"})");
}

TEST_F(Settings, ReportsUnreadableAndMalformedFiles) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Failed to parse settings: "},
      {"\xEF\xBB\xBF{\"folder_path\":\"x\"}", "Failed to parse settings: "},
      {R"({"folder_path":"x"} {})", "Failed to parse settings: "},
      {R"({"folder_path":"x")", "Failed to parse settings: "},
      {"{\"folder_path\":\"\xff\"}", "Failed to read settings: content is not valid UTF-8"},
  };
  for (const auto &[content, error] : cases) {
    SCOPED_TRACE(content);
    put(content);
    auto loaded = load_settings(app);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().message.starts_with(error)) << loaded.error();
    if (error.ends_with(": ")) {
      EXPECT_NE(loaded.error().message.find("line 1, column "), std::string::npos)
          << loaded.error();
    }
  }

  fs::remove(file);
  fs::create_directory(file);
  auto loaded = load_settings(app);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message, "Failed to read settings: " + folder_in_the_way_text());
}

TEST_F(Settings, FailedWriteLeavesNoTrace) {
  fs::create_directories(file);
  auto saved = save_settings(app, "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Failed to write settings: " + folder_in_the_way_text());
  EXPECT_EQ(entries_in_data_dir(), 1u);
  EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(Settings, ReadOnlyFolderKeepsTheOldContent) {
  if (!folder_permissions_apply())
    GTEST_SKIP() << "the folder's permissions do not stop this process";
  put(R"({"folder_path":"old"})");
  fs::permissions(data_dir, fs::perms::owner_read | fs::perms::owner_exec);
  auto saved = save_settings(app, "new");
  fs::permissions(data_dir, fs::perms::owner_all);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Failed to write settings: Permission denied (os error 13)");
  EXPECT_EQ(read_file(file), R"({"folder_path":"old"})");
}

TEST_F(Settings, ReadOnlyFileIsNotReplaced) {
  put(R"({"folder_path":"old"})");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto saved = save_settings(app, "new");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Failed to write settings: " + read_only_file_text());
  EXPECT_EQ(read_file(file), R"({"folder_path":"old"})");
  EXPECT_EQ(entries_in_data_dir(), 1u);
}

TEST_F(Settings, ReportsTheAppDataDirFailures) {
  app.data_dir_error = "no home directory";
  auto loaded = load_settings(app);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message, "Failed to get app data dir: no home directory");
  auto saved = save_settings(app, "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Failed to get app data dir: no home directory");

  app.data_dir_error.reset();
  write_file(root / "share", "a file where a folder belongs");
  saved = save_settings(app, "x");
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().message.starts_with("Failed to create app data dir: "))
      << saved.error();
  EXPECT_TRUE(saved.error().message.ends_with(")")) << saved.error();
}

} // namespace
