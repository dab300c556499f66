/*
 * Copies lists of files to a fake clipboard, once through the command table with JSON arguments
 * and then by calling copy_files directly. The fake records what it was given, so the tests can
 * tell a list in its order from a single file or picture, and see that a refused list left nothing
 * behind.
 */
#include "bridge/command_table.hpp"
#include "commands/copy_files.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

using namespace meme;
using namespace meme::testing_support;

namespace {

// Writes the bytes and returns the path as UTF-8, the form the commands take; path_from_utf8 keeps
// Chinese names whole whatever the system's code page.
std::string made(const temp_dir &dir, const char *name, const std::string &bytes) {
  const std::filesystem::path file = dir.path() / path_from_utf8(name);
  write_bytes(file, bytes);
  return path_to_utf8(file);
}

} // namespace

TEST(CopyFiles, TheFilesGoAsOneListInTheirOrderOverTheBridge) {
  temp_dir dir;
  const std::string png = media::encode_png(sample_rgba()).value();
  const std::vector<std::string> paths = {made(dir, "开心_taged_猫.png", png),
                                          made(dir, "dance.gif", tiny_gif()),
                                          made(dir, "it's #1.webp", webp_rgba(sample_rgba()))};
  fake_app_handle app;
  const command *cmd = find_command("copy_files");
  ASSERT_NE(cmd, nullptr);
  auto reply = cmd->run(nlohmann::json{{"filePaths", paths}}, app);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), "null");
  ASSERT_TRUE(app.clipboard_files);
  EXPECT_EQ(*app.clipboard_files, paths);
  EXPECT_FALSE(app.clipboard_image || app.clipboard_file);
}

TEST(CopyFiles, OneFileThatIsNotThereLeavesTheClipboardAlone) {
  temp_dir dir;
  const std::string kept = made(dir, "kept.png", media::encode_png(sample_rgba()).value());
  std::filesystem::create_directory(dir.path() / "folder.png");
  struct failure_case {
    std::vector<std::string> paths;
    std::string error;
  };
  // One bad path refuses the whole list, whether it stands first or last. The length 12 keeps the
  // zero byte inside the string; from the literal alone it would end at /tmp/a.
  const failure_case cases[] = {
      {{}, "No file to copy"},
      {{kept, path_to_utf8(dir.path() / "gone.png")}, "gone.png: "},
      {{path_to_utf8(dir.path() / "folder.png"), kept}, "folder.png: "},
      {{kept, std::string("/tmp/a\0b.png", 12)}, "File does not exist"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    fake_app_handle app;
    auto copied = copy_files(app, c.paths);
    ASSERT_FALSE(copied);
    // rfind from position 0 matches only at the start, so each error is a required prefix.
    EXPECT_EQ(copied.error().message.rfind(c.error, 0), 0u) << copied.error();
    EXPECT_FALSE(app.clipboard_files);
  }
  fake_app_handle app;
  app.clipboard_error = "the clipboard could not be taken over";
  auto copied = copy_files(app, {kept});
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message, "Failed to copy files: the clipboard could not be taken over");
}
