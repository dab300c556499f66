/*
 * Builds small GIF and animated WebP files in memory, writes them to a temporary folder and checks
 * what the decoder makes of them. The tests go through one helper that writes the bytes, opens the
 * file and decodes it under a side limit, so a result is either an RGBA image or an error message.
 * Images are compared by size and pixels, refusals by the exact text of their message.
 */
#include "core/regular_file.hpp"
#include "gif_file.hpp"
#include "media/first_frame.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

using namespace meme;
using namespace meme::testing_support;
using media::rgba_image;

namespace {

// 16 x 10 pixels of palette colours, each row and column different, so that a row out of place
// or a column shifted shows.
rgba_image palette_pattern() {
  rgba_image image{16, 10, {}};
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::uint8_t c[3];
      // Index y * 16 + x runs from 0 to 159 here (9 * 16 + 15), so the modulo does not wrap and no
      // palette index repeats.
      gif_palette_colour(static_cast<int>((y * 16 + x) % 256), c);
      image.pixels.insert(image.pixels.end(), {c[0], c[1], c[2], 255});
    }
  return image;
}

// Gives the decoder both the path and the opened file. A file that fails to open comes back as an
// error in the same result type, so callers check one thing.
result<rgba_image> first_frame(const temp_dir &dir, const std::string &name,
                               const std::string &bytes, std::uint32_t max_side) {
  write_bytes(dir / name, bytes);
  auto opened = open_regular_file((dir / name).string());
  if (!opened)
    return fail(opened.error);
  return media::decode_first_frame_within((dir / name).string(), opened.file, max_side);
}

} // namespace

TEST(FirstFrame, AGifsFirstFrameComesBackAsWritten) {
  temp_dir dir;
  const rgba_image pattern = palette_pattern();
  rgba_image white = pattern;
  // Sets alpha to 255 as well, giving an opaque white second frame: decoding the wrong frame would
  // change the pixels.
  std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t{255});
  struct gif_case {
    const char *name;
    std::string bytes;
  };
  const gif_case cases[] = {
      {"one frame", gif_file({&pattern})},
      {"two frames, the first kept", gif_file({&pattern, &white})},
      {"interlaced", gif_file({&pattern}, true)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = first_frame(dir, "a.gif", c.bytes, 64);
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame.value().width, pattern.width);
    EXPECT_EQ(frame.value().height, pattern.height);
    EXPECT_TRUE(frame.value().pixels == pattern.pixels);
  }
}

TEST(FirstFrame, AGifIsReducedAndItsTransparentIndexHasNoAlpha) {
  temp_dir dir;
  rgba_image black{40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 0)};
  for (std::size_t i = 3; i < black.pixels.size(); i += 4)
    black.pixels[i] = 255;
  // The longer side, 40, comes down to 10, a factor of 4, so 20 becomes 5.
  auto reduced = first_frame(dir, "a.gif", gif_file({&black}), 10);
  ASSERT_TRUE(reduced) << reduced.error();
  EXPECT_EQ(reduced.value().width, 10u);
  EXPECT_EQ(reduced.value().height, 5u);
  EXPECT_EQ(reduced.value().pixels[3], 255);
  // Index 0 is the cube's black: with it transparent, nothing is left opaque.
  auto clear = first_frame(dir, "b.gif", gif_file({&black}, false, 0), 64);
  ASSERT_TRUE(clear) << clear.error();
  EXPECT_EQ(clear.value().pixels[3], 0);
}

TEST(FirstFrame, AnAnimatedWebpGivesItsFirstFrame) {
  temp_dir dir;
  const rgba_image pattern = palette_pattern();
  auto frame = first_frame(dir, "a.webp", animated_webp(webp_rgba(pattern), 16, 10), 64);
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_EQ(frame.value().width, 16u);
  EXPECT_TRUE(frame.value().pixels == pattern.pixels);
}

TEST(FirstFrame, ABrokenOrHugeGifIsRefusedWithItsReason) {
  temp_dir dir;
  const rgba_image pattern = palette_pattern();
  const std::string good = gif_file({&pattern});
  std::string bomb = good;
  // Bytes 6 to 9 of a GIF hold the screen's width and height, two bytes apiece.
  bomb[6] = bomb[7] = bomb[8] = bomb[9] = '\xff'; // a screen of 65535 x 65535
  struct refusal {
    const char *name;
    std::string bytes;
    const char *error;
  };
  // 13 bytes of header and screen descriptor plus 256 * 3 = 768 bytes of palette make 781. A cut
  // at 200 therefore falls inside the palette, while a cut at 781 followed by ";", the GIF
  // trailer, is complete but has no image.
  const refusal cases[] = {
      {"not a GIF", "GIF12a and some text", "Not a GIF file"},
      {"cut in the header", good.substr(0, 200), "The file ends before the GIF data does"},
      {"no image", good.substr(0, 13 + 768) + ";", "The GIF holds no image"},
      {"a pixel bomb", bomb, "The image is too large (65535 x 65535 pixels)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = first_frame(dir, "a.gif", c.bytes, 64);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().message, c.error);
  }
  // Codes beyond the table or data cut short: a clear error or the rows decoded, never a crash.
  for (std::size_t cut = 13 + 768 + 19; cut < good.size(); cut += 7) {
    auto frame = first_frame(dir, "cut.gif", good.substr(0, cut), 64);
    // Both outcomes pass. A decoded image must still have the full width, since 16 is under the
    // limit of 64.
    if (frame) {
      EXPECT_EQ(frame.value().width, 16u);
    }
  }
}
