// Commands that act on the application's window rather than on files.
#include "bridge/command_table.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace meme;
using namespace meme::testing_support;

// The one fake host serves both halves: it first accepts, then has window_error set and refuses.
// The host's text comes back bare here, whereas start_file_drag and show_in_folder put their own
// words before it.
TEST(MinimizeWindow, ReachesTheHostAndAnswersNullOrTheHostsFailure) {
  const command *cmd = find_command("minimize_window");
  ASSERT_NE(cmd, nullptr);
  fake_app_handle app;
  auto reply = cmd->run(nlohmann::json::object(), app);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply.value(), "null");
  EXPECT_EQ(app.minimized, 1);

  app.window_error = "no window is open";
  auto refused = cmd->run(nlohmann::json::object(), app);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "no window is open");
}

// The command checks the path itself before the host hears of it, so each refused case expects
// both the error text and an untouched app.dragged.
TEST(StartFileDrag, HandsOnlyARegularFileToTheHost) {
  const command *cmd = find_command("start_file_drag");
  ASSERT_NE(cmd, nullptr);
  temp_dir root;
  // The name mixes Chinese, a blank and a '#', so a path that was URL-escaped or cut on its way to
  // the host would differ from the one expected.
  const auto picture = root.path() / path_from_utf8("跳舞 #1.gif");
  write_file(picture, "GIF89a");
  std::filesystem::create_directory(root / "folder.gif");
  const std::string path = path_to_utf8(picture);
  struct drag_case {
    std::string name, path, error;
  };
  // The part before the NUL names the existing picture, so a check that stopped at the NUL would
  // accept it; the whole string has to be judged. std::string(1, '\0') is needed because appending
  // "\0x" as a C string would add nothing.
  const drag_case cases[] = {
      {"a picture", path, ""},
      {"gone", path_to_utf8(root / "gone.gif"), "File does not exist"},
      {"a folder", path_to_utf8(root / "folder.gif"), "Not a regular file"},
      {"a NUL", path + std::string(1, '\0') + "x", "File does not exist"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case, since the path recorded by the first would make the later checks
    // for an empty list fail.
    fake_app_handle app;
    auto reply = cmd->run(nlohmann::json{{"filePath", c.path}}, app);
    if (c.error.empty()) {
      ASSERT_TRUE(reply) << reply.error().message;
      EXPECT_EQ(reply.value(), "null");
      EXPECT_EQ(app.dragged, std::vector<std::string>{path});
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().message, c.error);
      EXPECT_TRUE(app.dragged.empty());
    }
  }
  // the host's own failure, named as such
  fake_app_handle app;
  // The path is the one accepted above, so this error can come only from the host.
  app.window_error = "no button is held";
  auto refused = cmd->run(nlohmann::json{{"filePath", path}}, app);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Failed to start the drag: no button is held");
}

// The success case looks at what the host was given and not at the reply's value.
TEST(ShowInFolder, HandsAnExistingFileToTheHost) {
  const command *cmd = find_command("show_in_folder");
  ASSERT_NE(cmd, nullptr);
  temp_dir root;
  const auto picture = root.path() / path_from_utf8("猫 #1.png");
  write_file(picture, "png");
  const std::string path = path_to_utf8(picture);
  struct show_case {
    std::string name, path, error;
  };
  const show_case cases[] = {
      {"a picture", path, ""},
      {"gone", path_to_utf8(root / "gone.png"), "File does not exist"},
      {"a NUL", path + std::string(1, '\0') + "x", "File does not exist"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fake_app_handle app;
    auto reply = cmd->run(nlohmann::json{{"filePath", c.path}}, app);
    if (c.error.empty()) {
      ASSERT_TRUE(reply) << reply.error().message;
      EXPECT_EQ(app.shown_in_folder, std::vector<std::string>{path});
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error().message, c.error);
      EXPECT_TRUE(app.shown_in_folder.empty());
    }
  }
  // Same good path again: the command's own prefix tells a host failure from the path errors in
  // the table.
  fake_app_handle app;
  app.window_error = "no file manager";
  auto refused = cmd->run(nlohmann::json{{"filePath", path}}, app);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Failed to open the file manager: no file manager");
}
