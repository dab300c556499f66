#include "bridge/command_table.hpp"
#include "commands/copy_image_file.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace meme;
using namespace meme::testing_support;

TEST(CopyImageFile, TheExtensionAloneChoosesTheRoute) {
  temp_dir dir;
  const std::string png = media::encode_png(sample_rgba()).value();
  struct route_case {
    const char *name;
    std::string bytes;
    bool file_route;
  };
  const route_case cases[] = {
      {"dance.gif", tiny_gif(), true},
      {"dance.GIF", tiny_gif(), true},
      {"it's #1 100% 开心.Gif", tiny_gif(), true},
      {"cat.png", png, false},
      {"cat.gif.png", png, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fake_app_handle app;
    // UTF-8 both ways: the names are Chinese, and Windows would read them in its code page.
    const std::filesystem::path file = dir.path() / path_from_utf8(c.name);
    const std::string path = path_to_utf8(file);
    write_bytes(file, c.bytes);
    auto copied = copy_image_file(app, path);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(app.clipboard_file.has_value(), c.file_route);
    EXPECT_EQ(app.clipboard_image.has_value(), !c.file_route);
    if (c.file_route)
      EXPECT_EQ(*app.clipboard_file, path);
    else
      EXPECT_EQ(app.clipboard_image->width, 3u);
  }
}

TEST(CopyImageFile, FailuresLeaveTheClipboardAlone) {
  temp_dir dir;
  write_bytes(dir / "really-a-jpeg.png", jpeg_grey(4, 4, 9));
  const std::string png = media::encode_png(sample_rgba()).value();
  write_bytes(dir / "truncated.png", png.substr(0, png.size() / 2));
  write_bytes(dir / ".gif", tiny_gif()); // no extension: the picture route
  write_bytes(dir / "notes.gif", "just some text, not a picture");
  write_bytes(dir / "png-in-disguise.gif", png);
  write_bytes(dir / "empty.gif", "");

  struct failure_case {
    std::string path;
    std::string error;
  };
  const failure_case cases[] = {
      {(dir / "deleted.png").string(), "File does not exist"},
      {(dir / "deleted.gif").string(), "File does not exist"},
      {(dir / "really-a-jpeg.png").string(), "Failed to open image: Not a PNG file"},
      {(dir / "truncated.png").string(), "Failed to open image: "},
      {(dir / ".gif").string(), "Failed to open image: The image format could not be determined"},
      {std::string("/tmp/a\0b.png", 12), "File does not exist"},
      // offered as GIF files, they must start as one
      {(dir / "notes.gif").string(), "Failed to open image: Not a GIF file"},
      {(dir / "png-in-disguise.gif").string(), "Failed to open image: Not a GIF file"},
      {(dir / "empty.gif").string(), "Failed to open image: Not a GIF file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    fake_app_handle app;
    auto copied = copy_image_file(app, c.path);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message.rfind(c.error, 0), 0u) << copied.error();
    EXPECT_FALSE(app.clipboard_file || app.clipboard_image);
  }
}

TEST(CopyImageFile, ClipboardFailuresNameTheirRoute) {
  temp_dir dir;
  write_bytes(dir / "a.gif", tiny_gif());
  write_bytes(dir / "a.bmp", bmp24(sample_rgba()));
  fake_app_handle app;
  app.clipboard_error = "the clipboard could not be taken over";
  auto gif = copy_image_file(app, (dir / "a.gif").string());
  ASSERT_FALSE(gif);
  EXPECT_EQ(gif.error().message, "Failed to copy file: the clipboard could not be taken over");
  auto bmp = copy_image_file(app, (dir / "a.bmp").string());
  ASSERT_FALSE(bmp);
  EXPECT_EQ(bmp.error().message,
            "Failed to copy to clipboard: the clipboard could not be taken over");
}

TEST(CopyImageFile, AnswersNullOverTheBridge) {
  temp_dir dir;
  write_bytes(dir / "a.webp", webp_rgba(sample_rgba()));
  fake_app_handle app;
  const command *cmd = find_command("copy_image_file");
  ASSERT_NE(cmd, nullptr);
  auto reply = cmd->run(nlohmann::json{{"filePath", (dir / "a.webp").string()}}, app);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), "null");
}
