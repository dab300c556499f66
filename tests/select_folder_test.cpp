#include "commands/select_folder.hpp"

#include "app_data_fixture.hpp"
#include "core/native_path.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::app_data_test;
using meme::testing_support::write_file;

namespace {

class SelectFolder : public app_data_test {
protected:
  SelectFolder() : app_data_test("settings.json") {}
};

// The chooser opens on the saved folder while it is a folder there; otherwise the host opens it
// on the user's pictures folder (nullopt).
TEST_F(SelectFolder, OpensOnTheSavedFolderWhileItIsThere) {
  const auto memes = path_to_utf8(root.path() / path_from_utf8("我的 表情包"));
  fs::create_directories(path_from_utf8(memes));
  write_file(root / "a.png", "x");
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {nlohmann::json{{"folder_path", memes}}.dump(), memes},
      {std::nullopt, std::nullopt},
      {nlohmann::json{{"folder_path", path_to_utf8(root / "gone")}}.dump(), std::nullopt},
      {nlohmann::json{{"folder_path", path_to_utf8(root / "a.png")}}.dump(), std::nullopt},
      {R"({"folder_path":""})", std::nullopt},
      {R"({"folder_path":)", std::nullopt},
  };
  for (const auto &[settings, start] : cases) {
    SCOPED_TRACE(settings.value_or("no settings"));
    fs::remove_all(data_dir);
    if (settings)
      put(*settings);
    app.pick_starts.clear();
    app.picked_folder = memes;
    EXPECT_EQ(select_folder(app), memes);
    EXPECT_EQ(app.pick_starts, std::vector<std::optional<std::string>>{start});
  }
}

} // namespace
