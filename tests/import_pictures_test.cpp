#include "bridge/command_table.hpp"
#include "commands/import_pictures.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "media/clipboard_encodings.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace meme;
using namespace meme::testing_support;
namespace fs = std::filesystem;

namespace {

// 2026-12-18 13:05:09 local time.
std::tm test_time() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 18;
  t.tm_hour = 13;
  t.tm_min = 5;
  t.tm_sec = 9;
  return t;
}

picture_sources data_of(std::string bytes, std::string type) {
  picture_sources s;
  s.data.push_back({std::move(bytes), std::move(type)});
  return s;
}

picture_sources files_of(std::vector<std::string> paths) {
  picture_sources s;
  s.files = std::move(paths);
  return s;
}

std::string utf8(const fs::path &p) {
  return path_to_utf8(p);
}

std::string name_of(const std::string &path) {
  return path_to_utf8(path_from_utf8(path).filename());
}

// Every entry of the folder, hidden ones included: nothing half-written may hide there.
std::set<std::string> entries(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir))
    names.insert(path_to_utf8(e.path().filename()));
  return names;
}

std::string read_all(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

result<import_outcome> import(const fs::path &dir, const picture_sources &sources) {
  return import_pictures(utf8(dir), sources, test_time());
}

// The picture folder and another folder the copied files come from, both fresh (one temp_dir per
// test: two would be one folder).
struct folders {
  folders() {
    fs::create_directories(dir);
    fs::create_directories(source);
  }
  temp_dir root;
  fs::path dir = root / "pictures";
  fs::path source = root / "elsewhere";
};

// A bitmap as the Windows clipboard holds it: the BMP file without its 14-byte file header.
std::string dib_of(const std::string &bmp) {
  return bmp.substr(14);
}

} // namespace

TEST(ImportPictures, PictureDataIsWrittenAsItCameUnderThePastedName) {
  const media::rgba_image sample = sample_rgba();
  struct data_case {
    std::string bytes, type, name;
  };
  const data_case cases[] = {
      {media::encode_png(sample).value(), "image/png", "粘贴_20261218_130509.png"},
      {tiny_gif(), "image/gif", "粘贴_20261218_130509.gif"},
      {jpeg_rgb(sample), "image/jpeg", "粘贴_20261218_130509.jpg"},
      {webp_rgba(sample), "image/webp", "粘贴_20261218_130509.webp"},
      // the bytes decide, not the type the offer claimed
      {tiny_gif(), "image/png", "粘贴_20261218_130509.gif"},
      {png_form(sample, PNG_COLOR_TYPE_RGB_ALPHA, 8, true), "image/png",
       "粘贴_20261218_130509.png"},
      {animated_webp(webp_rgba(sample), 3, 2), "image/webp", "粘贴_20261218_130509.webp"},
      {tiny_gif().substr(0, tiny_gif().size() - 1), "image/gif", "粘贴_20261218_130509.gif"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name + " from " + c.type);
    temp_dir dir;
    auto kept = import(dir.path(), data_of(c.bytes, c.type));
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(kept.value().added.size(), 1u);
    EXPECT_EQ(name_of(kept.value().added[0]), c.name);
    EXPECT_EQ(read_all(dir.path() / path_from_utf8(c.name)), c.bytes); // a GIF keeps every byte
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{c.name});
  }
}

TEST(ImportPictures, BitmapsBecomePngsWithTheirPixels) {
  const media::rgba_image sample = sample_rgba();
  const std::string v5 = media::encode_bmp_v5(sample);
  struct bitmap_case {
    const char *label;
    std::string bytes, type;
    std::optional<media::rgba_image> want; // none: the colours are mixed with white
  };
  const bitmap_case cases[] = {
      {"BMP file", bmp24(sample), "image/bmp", opaque(sample)},
      {"CF_DIB", dib_of(bmp24(sample)), "image/dib", opaque(sample)},
      {"CF_DIBV5 with alpha", dib_of(v5), "image/dib", sample},
      {"CF_DIB over white", media::encode_dib_over_white(sample), "image/dib", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    temp_dir dir;
    auto kept = import(dir.path(), data_of(c.bytes, c.type));
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(kept.value().added.size(), 1u);
    EXPECT_EQ(name_of(kept.value().added[0]), "粘贴_20261218_130509.png");
    auto png = media::decode_png(read_all(dir.path() / path_from_utf8("粘贴_20261218_130509.png")));
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png.value().width, sample.width);
    EXPECT_EQ(png.value().height, sample.height);
    if (c.want) {
      EXPECT_EQ(png.value().pixels, c.want->pixels);
    }
  }
}

TEST(ImportPictures, TakenNamesGetANumberAndNothingIsReplaced) {
  const folders f;
  const fs::path &dir = f.dir;
  const media::rgba_image sample = sample_rgba();
  const std::string png = media::encode_png(sample).value();
  const std::string other_png = media::encode_png(opaque(sample)).value();
  const std::string jpeg = jpeg_rgb(sample);
  write_bytes(dir / "cat.png", "already here, not a copy");
  write_bytes(dir / "a.b.png", "also here");
  write_bytes(dir / path_from_utf8("粘贴_20261218_130509.png"), "taken by an earlier paste");

  const fs::path &source = f.source;
  write_bytes(source / "cat.png", png);
  write_bytes(source / "a.b.png", other_png);
  write_bytes(source / "from chat", jpeg); // no extension: the content's is added
  write_bytes(source / "cat.jpeg", jpeg_grey(3, 3, 40));
  // a name at the file system's limit: the number takes the place of the stem's last letters
  const std::string longest = std::string(251, 'a') + ".png";
  write_bytes(dir / longest, "already here");
  write_bytes(source / longest, jpeg_grey(4, 4, 77));

  struct name_case {
    picture_sources sources;
    std::string name;
  };
  const name_case cases[] = {
      {files_of({utf8(source / "cat.png")}), "cat (2).png"},
      {files_of({utf8(source / "a.b.png")}), "a.b (2).png"},
      {files_of({utf8(source / "from chat")}), "from chat.jpg"},
      {files_of({utf8(source / "cat.jpeg")}), "cat.jpeg"},
      {files_of({utf8(source / longest)}), std::string(247, 'a') + " (2).png"},
      {data_of(webp_rgba(sample), "image/webp"), "粘贴_20261218_130509.webp"},
      {data_of(media::encode_png(media::rgba_image{1, 1, {1, 2, 3, 4}}).value(), "image/png"),
       "粘贴_20261218_130509 (2).png"},
      {data_of(media::encode_png(media::rgba_image{1, 1, {5, 6, 7, 8}}).value(), "image/png"),
       "粘贴_20261218_130509 (3).png"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto kept = import(dir, c.sources);
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(kept.value().added.size(), 1u);
    EXPECT_EQ(kept.value().added[0], utf8(dir / path_from_utf8(c.name)));
  }
  EXPECT_EQ(read_all(dir / "cat.png"), "already here, not a copy");
  EXPECT_EQ(read_all(dir / "a.b.png"), "also here");
  EXPECT_EQ(read_all(dir / "cat (2).png"), png);
}

TEST(ImportPictures, APictureAlreadyInTheFolderIsNamedNotCopied) {
  const folders f;
  const fs::path &dir = f.dir;
  const std::string png = media::encode_png(sample_rgba()).value();
  // the same size, other bytes: only a byte comparison tells them apart
  media::rgba_image other = sample_rgba();
  other.pixels[12] = 11; // one level: the same compressed size
  const std::string twin = media::encode_png(other).value();
  ASSERT_EQ(twin.size(), png.size());
  write_bytes(dir / "saved.png", png);
  write_bytes(dir / "other name.jpg", tiny_gif()); // the bytes matter, not the extension
  const fs::path &source = f.source;
  write_bytes(source / "twin.png", twin);

  auto same = import(dir, data_of(png, "image/png"));
  ASSERT_TRUE(same) << same.error();
  EXPECT_TRUE(same.value().added.empty());
  EXPECT_EQ(same.value().existing, std::vector<std::string>{utf8(dir / "saved.png")});

  auto gif = import(dir, data_of(tiny_gif(), "image/gif"));
  ASSERT_TRUE(gif) << gif.error();
  EXPECT_EQ(gif.value().existing, std::vector<std::string>{utf8(dir / "other name.jpg")});

  // a file of the folder itself, and a twin of the same size that differs
  auto mixed = import(dir, files_of({utf8(dir / "saved.png"), utf8(source / "twin.png"),
                                     utf8(source / "twin.png")}));
  ASSERT_TRUE(mixed) << mixed.error();
  EXPECT_EQ(mixed.value().added, std::vector<std::string>{utf8(dir / "twin.png")});
  // the second twin matches the first, written a moment before
  EXPECT_EQ(mixed.value().existing,
            (std::vector<std::string>{utf8(dir / "saved.png"), utf8(dir / "twin.png")}));
  EXPECT_EQ(entries(dir), (std::set<std::string>{"saved.png", "other name.jpg", "twin.png"}));
}

TEST(ImportPictures, BadInputGetsAClearMessageAndLeavesTheFolderAsItWas) {
  const folders f;
  const fs::path &dir = f.dir;
  write_bytes(dir / "kept.png", media::encode_png(sample_rgba()).value());
  const fs::path &source = f.source;
  write_bytes(source / "notes.txt", "just text");
  write_bytes(source / "fake.png", "not really a picture");
  const std::string bmp = bmp24(sample_rgba());
  fs::create_directories(source / "folder.png");
  const std::string png_signature("\x89PNG\r\n\x1a\n", 8), zeros(1000, '\0');
  const std::string png = media::encode_png(sample_rgba()).value();
  std::string damaged_png = png;
  damaged_png[damaged_png.size() - 5] ^= 0x55; // in IEND's CRC
  const std::string jpeg = jpeg_rgb(sample_rgba());
  const std::string animated = animated_webp(webp_rgba(sample_rgba()), 3, 2);
  write_bytes(source / "zeros.png", png_signature + zeros);
  picture_sources too_large_unread;
  too_large_unread.data.push_back({{}, "image/png", max_pasted_picture_bytes + 1});

  picture_sources text_only;
  text_only.text = "hello";
  picture_sources nothing;
  struct bad_case {
    const char *label;
    std::string folder;
    picture_sources sources;
    std::string error;
  };
  const bad_case cases[] = {
      {"nothing offered", utf8(dir), nothing, "没有可以保存的图片"},
      {"not a picture", utf8(dir), files_of({utf8(source / "notes.txt")}),
       "「notes.txt」 不是图片"},
      {"a picture's name, not its bytes", utf8(dir), files_of({utf8(source / "fake.png")}),
       "「fake.png」 不是图片"},
      {"a folder", utf8(dir), files_of({utf8(source / "folder.png")}), "「folder.png」 不是图片"},
      {"vanished", utf8(dir), files_of({utf8(source / "gone.png")}), "「gone.png」 已不存在"},
      {"two at once", utf8(dir), files_of({utf8(source / "notes.txt"), utf8(source / "gone.png")}),
       "「notes.txt」 不是图片；「gone.png」 已不存在"},
      {"data that is no picture", utf8(dir), data_of("<html>", "image/png"), "收到的数据不是图片"},
      {"a broken bitmap", utf8(dir), data_of(bmp.substr(0, 60), "image/bmp"),
       "图片无法读取：The file ends before the BMP pixel data does"},
      {"no folder", utf8(dir / "missing"), data_of(tiny_gif(), "image/gif"), "文件夹不存在"},
      // data that only starts as a picture
      {"a PNG signature, then zeros", utf8(dir), data_of(png_signature + zeros, "image/png"),
       "图片无法读取："},
      {"half a PNG", utf8(dir), data_of(png.substr(0, png.size() / 2), "image/png"),
       "图片无法读取："},
      {"a PNG with a damaged end", utf8(dir), data_of(damaged_png, "image/png"), "图片无法读取："},
      {"a GIF header, then zeros", utf8(dir), data_of("GIF89a" + zeros, "image/gif"),
       "图片无法读取："},
      {"a GIF cut in its image", utf8(dir), data_of(tiny_gif().substr(0, 35), "image/gif"),
       "图片无法读取：The file ends before the GIF data does"},
      {"a JPEG start, then zeros", utf8(dir), data_of("\xff\xd8\xff" + zeros, "image/jpeg"),
       "图片无法读取："},
      {"half a JPEG", utf8(dir), data_of(jpeg.substr(0, jpeg.size() / 2), "image/jpeg"),
       "图片无法读取："},
      {"a WebP header, then zeros", utf8(dir),
       data_of(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + zeros, "image/webp"), "图片无法读取："},
      {"an animated WebP cut short", utf8(dir),
       data_of(animated.substr(0, animated.size() - 4), "image/webp"), "图片无法读取："},
      {"a file of a PNG signature and zeros", utf8(dir), files_of({utf8(source / "zeros.png")}),
       "「zeros.png」 无法读取："},
      // refused by its size: the host did not read it, or it came larger than pictures are
      {"an offer the host left unread", utf8(dir), too_large_unread, "图片太大，没有保存"},
      {"data over the limit", utf8(dir),
       data_of(png_signature + std::string(max_pasted_picture_bytes, '\0'), "image/png"),
       "图片太大，没有保存"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    auto kept = import_pictures(c.folder, c.sources, test_time());
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().message.substr(0, c.error.size()), c.error) << kept.error();
    EXPECT_EQ(entries(dir), std::set<std::string>{"kept.png"});
  }

  // Text alone is no error: the page pastes it where the user typed.
  auto text = import(dir, text_only);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value().text, "hello");
  EXPECT_TRUE(text.value().added.empty());
}

TEST(ImportPictures, TheGoodOnesAreKeptAndTheOthersNamed) {
  const folders f;
  const fs::path &dir = f.dir;
  const fs::path &source = f.source;
  write_bytes(source / "notes.txt", "just text");
  write_bytes(source / "dance.gif", tiny_gif());
  auto kept = import(dir, files_of({utf8(source / "notes.txt"), utf8(source / "dance.gif")}));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept.value().added, std::vector<std::string>{utf8(dir / "dance.gif")});
  EXPECT_EQ(kept.value().refused, std::vector<std::string>{"「notes.txt」 不是图片"});
}

TEST(ImportPictures, TheCommandsReadTheClipboardAndTheDropOnce) {
  temp_dir dir;
  const std::string folder = utf8(dir.path());
  const command *clipboard = find_command("import_clipboard");
  const command *dropped = find_command("import_dropped");
  ASSERT_NE(clipboard, nullptr);
  ASSERT_NE(dropped, nullptr);
  const nlohmann::json args = {{"folderPath", folder}};

  fake_app_handle app;
  app.clipboard_sources = data_of(tiny_gif(), "image/gif");
  auto reply = clipboard->run(args, app);
  ASSERT_TRUE(reply) << reply.error();
  const auto answer = nlohmann::json::parse(reply.value());
  ASSERT_EQ(answer["added"].size(), 1u);
  EXPECT_EQ(answer["existing"], nlohmann::json::array());
  EXPECT_EQ(answer["text"], nullptr);
  const std::string added = answer["added"][0];
  EXPECT_EQ(name_of(added).rfind("粘贴_", 0), 0u);

  // the same picture again: already there
  reply = clipboard->run(args, app);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(nlohmann::json::parse(reply.value())["existing"][0], added);

  app.clipboard_sources = {};
  reply = clipboard->run(args, app);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "剪贴板是空的");

  app.clipboard_error = "no display";
  reply = clipboard->run(args, app);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "无法读取剪贴板：no display");

  app.dropped = data_of(media::encode_png(sample_rgba()).value(), "image/png");
  reply = dropped->run(args, app);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(nlohmann::json::parse(reply.value())["added"].size(), 1u);
  reply = dropped->run(args, app);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "拖入的内容中没有图片");
}
