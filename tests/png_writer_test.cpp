/*
 * Encodes a tiny picture with write_png and reads it back, the pixels through decode_png and the
 * text entries through read_thumbnail_keys. What comes back must equal what went in under each set
 * of options, and an image of no size must give an error.
 */
#include "media/png_writer.hpp"

#include "media/picture.hpp"
#include "media/thumbnail.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace meme::media;

namespace {

// Two pixels, one of them half transparent: straight RGBA must come back as it went.
const rgba_image sample{2, 1, {255, 0, 0, 255, 0, 128, 255, 128}};

TEST(PngWriter, PixelsComeBackAsWrittenWhateverTheSettings) {
  struct settings_case {
    const char *name;
    png_options options;
  };
  const settings_case cases[] = {
      {"libpng's filters", {}},
      {"fastest, one filter", {.compression_level = 1, .sub_filter_only = true}},
      {"stored", {.compression_level = 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto png = write_png(sample, c.options);
    ASSERT_TRUE(png) << png.error();
    const auto back = decode_png(png.value());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().width, sample.width);
    EXPECT_EQ(back.value().height, sample.height);
    // Equality is exact because PNG is lossless and keeps alpha apart from colour. Multiplying by
    // alpha on the way would round: 128 at alpha 128 becomes 64, which returns as 127.5.
    EXPECT_EQ(back.value().pixels, sample.pixels);
  }
}

TEST(PngWriter, TextChunksAreReadBackByTheirKeys) {
  const png_text_entry texts[] = {{"Thumb::URI", "file:///m/%E5%9B%BE.png"},
                                  {"Thumb::MTime", "1700000000"},
                                  {"Thumb::Size", "4096"}};
  const auto png = write_png(sample, {.texts = texts});
  ASSERT_TRUE(png) << png.error();
  const auto keys = read_thumbnail_keys(png.value());
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->uri, "file:///m/%E5%9B%BE.png");
  EXPECT_EQ(keys->mtime, 1700000000);
  EXPECT_EQ(keys->size, 4096u);
  // The numbers above were parsed from text; no entry written here supplies a stamp, so it stays
  // unset.
  EXPECT_FALSE(keys->stamp);
}

TEST(PngWriter, AnImageWithoutItsPixelsIsAnErrorNotACrash) {
  // libpng reports through a longjmp: the writer answers its text instead.
  const auto png = write_png(rgba_image{0, 0, {}}, {});
  EXPECT_FALSE(png);
}

} // namespace
