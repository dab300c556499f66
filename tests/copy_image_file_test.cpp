/*
 * Copies picture files to a fake clipboard and checks which of two routes each took: GIF files go
 * as files, still pictures as decoded pixels. An animated WebP is turned into a GIF in a cache
 * under the app data folder, and that GIF goes as a file, so those tests give the fake a folder of
 * its own. Failures must leave the clipboard untouched, and their messages name the step that
 * failed.
 */
#include "animation_files.hpp"
#include "bridge/command_table.hpp"
#include "commands/animation_gif.hpp"
#include "commands/copy_image_file.hpp"
#include "core/file_io.hpp"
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
  // The case of the extension does not matter and only the last one counts: cat.gif.png goes as a
  // picture.
  const route_case cases[] = {
      {"dance.gif", tiny_gif(), true},
      {"dance.GIF", tiny_gif(), true},
      {"it's #1 100% 开心.Gif", tiny_gif(), true},
      {"cat.png", png, false},
      {"cat.gif.png", png, false},
      {"still.webp", webp_rgba(sample_rgba()), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each row, so that what an earlier row copied cannot pass for this one.
    fake_app_handle app;
    // UTF-8 both ways: the names are Chinese, and Windows would read them in its code page.
    const std::filesystem::path file = dir.path() / path_from_utf8(c.name);
    const std::string path = path_to_utf8(file);
    write_bytes(file, c.bytes);
    auto copied = copy_image_file(app, path);
    ASSERT_TRUE(copied) << copied.error();
    // Exactly one of the two may be set.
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
  // Half the bytes: still a PNG by its start, but its data ends early.
  write_bytes(dir / "truncated.png", png.substr(0, png.size() / 2));
  write_bytes(dir / ".gif", tiny_gif()); // no extension: the picture route
  write_bytes(dir / "notes.gif", "just some text, not a picture");
  write_bytes(dir / "png-in-disguise.gif", png);
  write_bytes(dir / "empty.gif", "");
  media::rgba_image changed = sample_rgba();
  // One changed byte makes the second frame differ from the first, so the encoder has two
  // different frames to store.
  changed.pixels[0] ^= 0xff;
  const std::string animation = encode_animated_webp({{sample_rgba(), 100}, {changed, 100}});
  write_bytes(dir / "cut-short.webp", animation.substr(0, animation.size() / 2));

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
      {(dir / "cut-short.webp").string(), "Failed to open image: Not an animated WebP file"},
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

namespace {

// Two frames told apart by the colour of one pixel, `seed`.
std::string animation_of(std::uint8_t seed) {
  media::rgba_image first = sample_rgba(), second = sample_rgba();
  second.pixels[0] = seed;
  // Seed 10 gives 11 in the first frame and 10 in the second; 255 wraps to 0, which still differs.
  first.pixels[0] = static_cast<std::uint8_t>(seed + 1);
  return encode_animated_webp({{first, 100}, {second, 300}});
}

} // namespace

TEST(CopyImageFile, AnAnimatedWebpGoesAsTheFileOfItsGifMadeOnce) {
  temp_dir dir;
  fake_app_handle app(dir / "data");
  const auto picture = dir.path() / path_from_utf8("跳舞.webp");
  write_bytes(picture, animation_of(10));
  ASSERT_TRUE(copy_image_file(app, path_to_utf8(picture)));
  ASSERT_TRUE(app.clipboard_file);
  EXPECT_FALSE(app.clipboard_image);
  const std::filesystem::path gif = path_from_utf8(*app.clipboard_file);
  EXPECT_EQ(gif.parent_path(), dir / "data" / "cache" / "animations");
  const gif_read read = read_gif(read_file_bytes(gif).value());
  ASSERT_EQ(read.frames.size(), 2u);
  // WebP counts in milliseconds and GIF in hundredths of a second, so 300 becomes 30.
  EXPECT_EQ(read.frames[1].delay_cs, 30);

  // the same picture again: the same GIF, not made anew
  write_bytes(gif, "kept");
  // Cleared so that the path checked below comes from the second copy; the bytes just written into
  // the GIF show whether it was made again.
  app.clipboard_file.reset();
  ASSERT_TRUE(copy_image_file(app, path_to_utf8(picture)));
  EXPECT_EQ(path_from_utf8(*app.clipboard_file), gif);
  EXPECT_EQ(read_file_bytes(gif).value(), "kept");

  // the picture changed: a GIF of its own
  write_bytes(picture, animation_of(20));
  ASSERT_TRUE(copy_image_file(app, path_to_utf8(picture)));
  // Same path, other content: the name of the GIF has to depend on more than the picture's path.
  EXPECT_NE(path_from_utf8(*app.clipboard_file), gif);
}

TEST(CopyImageFile, OldAnimationGifsAreRemoved) {
  temp_dir dir;
  fake_app_handle app(dir.path());
  const auto picture = dir / "a.webp";
  std::vector<std::filesystem::path> made;
  // One round more than the number kept, so the last copy pushes out just the first GIF.
  for (std::size_t i = 0; i <= kept_animation_gifs; ++i) {
    // Rounds use the colours 1 and 0, then 3 and 2, and so on, so each picture gets a GIF of its
    // own.
    write_bytes(picture, animation_of(static_cast<std::uint8_t>(i * 2)));
    ASSERT_TRUE(copy_image_file(app, path_to_utf8(picture)));
    made.push_back(path_from_utf8(*app.clipboard_file));
    // told apart by their times, whatever the file system's step
    std::filesystem::last_write_time(made.back(), std::filesystem::file_time_type::clock::now() +
                                                      std::chrono::seconds(i));
  }
  // The first GIF got the time of its own round with nothing added, so it is older than the rest,
  // even than a GIF just written whose time is not yet moved ahead.
  EXPECT_FALSE(query_path(made.front())) << "the oldest GIF stays";
  EXPECT_TRUE(query_path(made[1]));
  EXPECT_TRUE(query_path(made.back()));
}

TEST(CopyImageFile, ClipboardFailuresNameTheirRoute) {
  temp_dir dir;
  write_bytes(dir / "a.gif", tiny_gif());
  write_bytes(dir / "a.bmp", bmp24(sample_rgba()));
  fake_app_handle app;
  // Both files are sound, so the only failure comes from the fake clipboard, and the words before
  // the colon tell the routes apart.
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
  // The reply is JSON text, so a command with no result answers the word null.
  auto reply = cmd->run(nlohmann::json{{"filePath", (dir / "a.webp").string()}}, app);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), "null");
}
