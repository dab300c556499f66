// The grid's thumbnails of big pictures: which pictures get one, the cache's names and keys,
// and the answer of the asset origin for a grid picture.

#include "core/content_stamp.hpp"
#include "core/native_path.hpp"
#include "media/clipboard_encodings.hpp"
#include "media/thumbnail.hpp"
#include "picture_files.hpp"
#include "system_texts.hpp"
#include "temp_dir.hpp"
#include "web/asset_path.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;
using media::picture_size;

namespace {

// An opaque test picture: red grows with x, green with y, and blue is the same everywhere, so
// another `blue` gives equal sides with other pixels. At width 640 the last column has red 639 *
// 255 / 640 = 254.
rgba_image gradient(std::uint32_t width, std::uint32_t height, std::uint8_t blue = 90) {
  rgba_image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t *p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = blue;
      p[3] = 255;
    }
  return image;
}

// A GIF header that claims `side` x `side` pixels; the grid never decodes a GIF.
std::string gif_claiming(std::uint16_t side) {
  std::string gif = tiny_gif();
  // GIF keeps the width in bytes 6 and 7 and the height in bytes 8 and 9, low byte first: 4000 is
  // 0x0fa0, so 0xa0 and then 0x0f.
  gif[6] = gif[8] = static_cast<char>(side & 0xff);
  gif[7] = gif[9] = static_cast<char>(side >> 8);
  return gif;
}

std::size_t files_under(const fs::path &dir) {
  // A missing folder counts as zero files; without the exists check the iterator would throw.
  std::size_t count = 0;
  if (fs::exists(dir))
    for (const auto &entry : fs::recursive_directory_iterator(dir))
      count += entry.is_regular_file() ? 1 : 0;
  return count;
}

} // namespace

TEST(ThumbnailNames, UrisEscapeAsTheDesktopDoesAndNameTheFileByTheirMd5) {
  for (const auto &[path, uri] : thumbnail_uri_cases()) {
    SCOPED_TRACE(path);
    EXPECT_EQ(media::thumbnail_uri(path), uri);
  }
  // the layout's own example
  auto file = media::thumbnail_file(fs::path("cache"), "file:///home/jens/photos/me.png");
  // The name is the URI's MD5 in hex with ".png" added, in the folder "large" below the cache
  // folder.
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file.value(), fs::path("cache") / "large" / "c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST(ThumbnailChoice, BigPicturesOfDecodedFormatsOnlyAndNeverAGif) {
  const std::string jpeg = jpeg_rgb(gradient(640, 360));
  // The segment goes in right after the two bytes that open a JPEG. Its length field 0x0102 is 258
  // and counts its own two bytes, so 256 (0x100) filler bytes follow, which the size reader has to
  // step over.
  std::string exif_first = jpeg.substr(0, 2) + std::string("\xff\xe1\x01\x02", 4) +
                           std::string(0x100, 'x') + jpeg.substr(2); // metadata before the frame
  const std::string png = media::encode_png(gradient(513, 2)).value();
  struct header_case {
    const char *name;
    std::string head;
    std::optional<picture_size> size;
  };
  // Orientation 6 is a quarter turn, so the sides change places; orientation 2 only mirrors and
  // leaves them. A head that is cut, empty or at odds with its extension gives nullopt.
  const header_case headers[] = {
      {"a.jpg", jpeg, picture_size{640, 360}},
      {"b.JPEG", exif_first, picture_size{640, 360}},
      {"turned.jpg", with_orientation(jpeg, 6), picture_size{360, 640}}, // as it is shown
      {"mirrored.jpg", with_orientation(jpeg, 2), picture_size{640, 360}},
      {"c.png", png, picture_size{513, 2}},
      {"d.webp", webp_rgba(gradient(7, 600)), picture_size{7, 600}},
      {"e.bmp", bmp24(gradient(3, 2)), picture_size{3, 2}},
      {"f.bmp", media::encode_bmp_v5(gradient(3, 2)), picture_size{3, 2}}, // rows from the top
      {"g.jpg", jpeg.substr(0, 20), std::nullopt},                         // cut before the frame
      {"h.png", png.substr(0, 20), std::nullopt},
      {"i.png", jpeg, std::nullopt}, // the extension decides, as for decoding
      {"j.gif", gif_claiming(4000), std::nullopt},
      {"k.jpg", "", std::nullopt},
  };
  for (const auto &c : headers) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media::picture_size_in_header(c.name, c.head), c.size);
  }

  struct choice_case {
    const char *name;
    std::optional<picture_size> size;
    std::uint64_t bytes;
    bool wanted;
  };
  // A known size outranks the byte count: one side of 513 is enough, while 512 x 512 is refused
  // even at 900,000 bytes. Without a size the bytes decide, with the limit somewhere between
  // 100,000 and 2,000,000. A GIF or a text file is refused however big it is.
  const choice_case choices[] = {
      {"photo.jpg", picture_size{4000, 3000}, 3'000'000, true},
      {"tall.png", picture_size{100, 513}, 10'000, true},
      {"sticker.png", picture_size{512, 512}, 900'000, false}, // the threshold itself
      {"sticker.webp", picture_size{240, 240}, 20'000, false},
      {"unknown.jpg", std::nullopt, 2'000'000, true}, // frame past the header bytes
      {"unknown.jpg", std::nullopt, 100'000, false},
      {"dance.gif", picture_size{4000, 3000}, 30'000'000, false},
      {"dance.GIF", std::nullopt, 30'000'000, false},
      {"notes.txt", picture_size{4000, 3000}, 3'000'000, false},
  };
  for (const auto &c : choices) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media::wants_thumbnail(c.name, c.size, c.bytes), c.wanted);
  }
}

TEST(ThumbnailKeys, OnlyAWholePngWithBothKeysCounts) {
  temp_dir dir;
  write_bytes(dir / "p.jpg", jpeg_rgb(gradient(800, 600)));
  auto file = open_regular_file(path_to_utf8(dir / "p.jpg"));
  ASSERT_TRUE(file) << file.error;
  // The URI is passed separately from the path, so the test can use a fixed text although the temp
  // folder's name varies.
  auto png = media::make_thumbnail(path_to_utf8(dir / "p.jpg"), file.file, "file:///p.jpg");
  ASSERT_TRUE(png) << png.error();
  auto keys = media::read_thumbnail_keys(png.value());
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->uri, "file:///p.jpg");
  EXPECT_EQ(keys->mtime, file.file.modified());
  EXPECT_EQ(keys->size, file.file.size());
  const std::string stamp = content_stamp(file.file);
  // Two empty stamps would compare equal and prove nothing.
  ASSERT_FALSE(stamp.empty());
  EXPECT_EQ(keys->stamp, stamp);
  const auto mtime = file.file.modified();
  const auto size = file.file.size();
  struct fresh_case {
    const char *what;
    std::string_view uri;
    std::int64_t mtime;
    std::uint64_t size;
    std::string_view stamp;
    bool fresh;
  };
  // The later rows change one value each of the matching first row, so a failing row names the key
  // that is_fresh passed over.
  const fresh_case cases[] = {
      {"the same picture", "file:///p.jpg", mtime, size, stamp, true},
      {"another name", "file:///q.jpg", mtime, size, stamp, false},
      {"a later second", "file:///p.jpg", mtime + 1, size, stamp, false},
      {"another size", "file:///p.jpg", mtime, size + 1, stamp, false},
      {"replaced, size and second kept", "file:///p.jpg", mtime, size, "1:2:3.4", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(media::is_fresh(*keys, c.uri, c.mtime, c.size, c.stamp), c.fresh);
  }
  // A thumbnail of the desktop's file manager has no stamp: its keys alone count.
  media::thumbnail_keys theirs = *keys;
  // The stamp "1:2:3.4" made the last row above stale. With none recorded in the thumbnail it is
  // ignored, and URI, mtime and size are enough.
  theirs.stamp.reset();
  EXPECT_TRUE(media::is_fresh(theirs, "file:///p.jpg", mtime, size, "1:2:3.4"));

  auto decoded = media::decode_png(png.value());
  ASSERT_TRUE(decoded) << decoded.error();
  // The longer side becomes 256 and the other keeps the proportion: 600 * 256 / 800 = 192.
  EXPECT_EQ((picture_size{decoded.value().width, decoded.value().height}),
            (picture_size{256, 192}));

  // The last 12 bytes are the closing IEND chunk: length, type and CRC of four bytes each. Keys
  // and pixels are still there without it, so this shows that a file written only in part is not
  // accepted.
  EXPECT_FALSE(media::read_thumbnail_keys(png.value().substr(0, png.value().size() - 12)));
  EXPECT_FALSE(media::read_thumbnail_keys(media::encode_png(gradient(4, 4)).value())); // no keys
  EXPECT_FALSE(media::read_thumbnail_keys("not a picture"));
}

// Gives a test its own picture folder and a cache path inside it. The fixture does not create the
// cache folder; open_grid_picture does when it has a thumbnail to store.
class GridPicture : public testing::Test {
protected:
  [[nodiscard]] std::string path(const char *name) const { return path_to_utf8(dir / name); }

  [[nodiscard]] fs::path cached(const char *name) const {
    // Goes from the name to the path, the URI and the cache file with the media functions
    // themselves, so a test can read or overwrite an entry without knowing its hash.
    return media::thumbnail_file(cache, media::thumbnail_uri(path(name))).value();
  }

  // What the origin answers, the thumbnail or the picture's own bytes.
  static std::string body(grid_picture &answer) {
    if (!answer.thumbnail.empty())
      return answer.thumbnail;
    return answer.asset.file.read_all().value();
  }

  temp_dir dir;
  // Built from `dir`, so it has to be declared after it: members are initialised in the order of
  // declaration.
  fs::path cache = dir / "cache";
};

TEST_F(GridPicture, ABigPictureIsMadeOnceAndServedFromTheCacheUntilItChanges) {
  write_bytes(dir / "big.jpg", jpeg_rgb(gradient(1200, 900)));
  auto first = open_grid_picture(path("big.jpg"), cache);
  ASSERT_EQ(first.asset.status, 200);
  ASSERT_FALSE(first.thumbnail.empty());
  EXPECT_TRUE(first.made);
  EXPECT_FALSE(first.asset.file.is_open());
  EXPECT_EQ(read_file(cached("big.jpg")), first.thumbnail);
  auto decoded = media::decode_png(first.thumbnail);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ((picture_size{decoded.value().width, decoded.value().height}),
            (picture_size{256, 192}));

  // A mark in a chunk that readers skip: an answer that carries it came from the cache.
  std::string marked = first.thumbnail;
  // Goes in before the 12 bytes of IEND and is 18 bytes long: a length of 6, the type "zzMk", the
  // letters "marked" and four zero bytes in the CRC's place. The count is passed because the
  // literal begins with a NUL, at which the string would otherwise end.
  marked.insert(marked.size() - 12, std::string("\0\0\0\x06zzMkmarked\0\0\0\0", 18));
  write_bytes(cached("big.jpg"), marked);
  auto again = open_grid_picture(path("big.jpg"), cache);
  EXPECT_EQ(again.thumbnail, marked);
  EXPECT_FALSE(again.made);

  // Changed since: a newer mtime, or another size within the same second.
  fs::last_write_time(dir / "big.jpg",
                      fs::last_write_time(dir / "big.jpg") + std::chrono::hours(1));
  // The cached entry still holds the old mtime, so it is stale although the picture's bytes are
  // the same.
  auto remade = open_grid_picture(path("big.jpg"), cache);
  EXPECT_NE(remade.thumbnail, marked);
  EXPECT_TRUE(remade.made);
  const auto keys = media::read_thumbnail_keys(remade.thumbnail);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->mtime, open_regular_file(path("big.jpg")).file.modified());
  EXPECT_EQ(read_file(cached("big.jpg")), remade.thumbnail);

  write_bytes(cached("big.jpg"), marked);
  const auto time = fs::last_write_time(dir / "big.jpg");
  write_bytes(dir / "big.jpg", jpeg_rgb(gradient(1000, 900)));
  fs::last_write_time(dir / "big.jpg", time);
  EXPECT_NE(open_grid_picture(path("big.jpg"), cache).thumbnail, marked);
}

TEST_F(GridPicture, APictureReplacedByOneOfTheSameSizeAndSecondIsMadeAgain) {
  // Same sides, same bytes count: BMPs of two pictures. The replacement is written beside and
  // renamed over the picture, as rsync -t and unzip do, and given the picture's time.
  const std::string first = bmp24(gradient(900, 700)), second = bmp24(gradient(900, 700, 200));
  // Rows of a 24-bit BMP are not compressed, 900 * 3 = 2700 bytes here whatever the colours. With
  // unequal sizes the size key alone could cause the remake, and the test would say nothing about
  // the stamp.
  ASSERT_EQ(first.size(), second.size());
  write_bytes(dir / "shot.bmp", first);
  const auto time = fs::last_write_time(dir / "shot.bmp");
  auto made = open_grid_picture(path("shot.bmp"), cache);
  ASSERT_TRUE(made.made);
  EXPECT_FALSE(open_grid_picture(path("shot.bmp"), cache).made); // kept while it stays

  write_bytes(dir / "incoming.tmp", second);
  // Set before the rename, which keeps the time. URI, mtime and size then all match the cached
  // entry, and only the stamp can tell the two pictures apart.
  fs::last_write_time(dir / "incoming.tmp", time);
  fs::rename(dir / "incoming.tmp", dir / "shot.bmp");
  auto again = open_grid_picture(path("shot.bmp"), cache);
  EXPECT_TRUE(again.made);
  EXPECT_NE(again.thumbnail, made.thumbnail);
  EXPECT_EQ(read_file(cached("shot.bmp")), again.thumbnail);
}

TEST_F(GridPicture, StickersGifsAndUndecodablePicturesComeAsTheyAre) {
  const std::string big_jpeg = jpeg_rgb(gradient(1200, 900));
  struct original_case {
    const char *name;
    std::string bytes;
  };
  // The first two have no side above 512, and a GIF is not chosen at all. The cut JPEG gets
  // further: its header promises 1200 x 900, decoding then fails, and the answer falls back to the
  // original bytes.
  const original_case cases[] = {
      {"sticker.png", media::encode_png(gradient(300, 300)).value()},
      {"sticker.webp", webp_rgba(gradient(512, 200))},
      {"dance.gif", gif_claiming(4000)},
      {"cut.jpg", big_jpeg.substr(0, big_jpeg.size() / 3)}, // the header says big; no picture
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    auto answer = open_grid_picture(path(c.name), cache);
    EXPECT_EQ(answer.asset.status, 200);
    EXPECT_TRUE(answer.thumbnail.empty());
    EXPECT_EQ(body(answer), c.bytes);
  }
  // Covers the cut JPEG too: a failed attempt leaves no file behind.
  EXPECT_EQ(files_under(cache), 0u);
}

TEST_F(GridPicture, ACacheThatCannotBeWrittenStillGivesTheThumbnail) {
  write_bytes(dir / "big.png", media::encode_png(gradient(900, 1200)).value());
  write_bytes(dir / "blocked", "a file where the cache folder would be");
  // First a path taken by a regular file, where no folder can be made, then no cache folder at
  // all. Both are spelled as optionals because the list needs a single element type.
  for (const auto &where : {std::optional<fs::path>(dir / "blocked"), std::optional<fs::path>()}) {
    auto answer = open_grid_picture(path("big.png"), where);
    EXPECT_EQ(answer.asset.status, 200);
    auto decoded = media::decode_png(answer.thumbnail);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ((picture_size{decoded.value().width, decoded.value().height}),
              (picture_size{192, 256}));
  }
}

TEST(GridPictureUrl, TheQueryAsksForIt) {
  EXPECT_TRUE(asks_for_grid_picture("asset://localhost/%2Fa%2Fb.jpg?thumb"));
  EXPECT_TRUE(asks_for_grid_picture("http://asset.localhost/C%3A%5Cb.jpg?x=1&thumb=1#top"));
  // the page's revision of a picture written since, which the hosts pass over
  EXPECT_TRUE(asks_for_grid_picture("asset://localhost/%2Fa%2Fb.jpg?thumb&v=3"));
  // The word counts only as a whole parameter name in the query: not in the path, not as the start
  // of a longer name, and not after "#", where a "?" is part of the fragment.
  EXPECT_FALSE(asks_for_grid_picture("asset://localhost/%2Fa%2Fb.jpg?v=3"));
  EXPECT_FALSE(asks_for_grid_picture("asset://localhost/%2Fa%2Fthumb.jpg"));
  EXPECT_FALSE(asks_for_grid_picture("asset://localhost/%2Fa.jpg?thumbs"));
  EXPECT_FALSE(asks_for_grid_picture("asset://localhost/%2Fa.jpg#?thumb"));
}
