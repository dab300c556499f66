#include "media/animated_webp.hpp"

#include "animation_files.hpp"
#include "picture_files.hpp"

#include <gtest/gtest.h>

using namespace meme;
using namespace meme::testing_support;

namespace {

// A 6 x 4 frame in one colour (channels multiples of 8, which a GIF palette keeps exactly),
// its alpha given per pixel by `alpha_at`.
template <typename Alpha>
media::rgba_image frame_of(std::uint8_t r, std::uint8_t g, std::uint8_t b, Alpha alpha_at) {
  media::rgba_image image;
  image.width = 6;
  image.height = 4;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // a second colour in each frame, so the palette has more than one
      const bool dot = x == 0 && y == 0;
      image.pixels.insert(image.pixels.end(), {dot ? std::uint8_t{16} : r, g, b, alpha_at(x, y)});
    }
  return image;
}

std::vector<animation_frame> sample_frames() {
  return {
      // right half transparent; an almost opaque column stays, an almost clear one goes
      {frame_of(200, 40, 96,
                [](auto x, auto) {
                  return std::uint8_t(x < 3 ? 255 : x == 3 ? 200 : x == 4 ? 50 : 0);
                }),
       100},
      {frame_of(8, 248, 120, [](auto, auto y) { return std::uint8_t(y == 0 ? 0 : 255); }), 200},
      {frame_of(64, 64, 232, [](auto, auto) { return std::uint8_t(255); }), 50},
  };
}

} // namespace

TEST(AnimatedWebp, BecomesAGifOfTheSameFramesDelaysAndTransparency) {
  const auto frames = sample_frames();
  auto gif = media::animated_webp_to_gif(encode_animated_webp(frames));
  ASSERT_TRUE(gif) << gif.error();
  const gif_read read = read_gif(gif.value());
  EXPECT_EQ(read.width, 6);
  EXPECT_EQ(read.height, 4);
  ASSERT_EQ(read.frames.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.frames[i].delay_cs, frames[i].duration_ms / 10);
    // each frame replaces the last, so what was opaque before does not show through
    EXPECT_EQ(read.frames[i].disposal, DISPOSE_BACKGROUND);
    const auto &want = frames[i].image.pixels;
    const auto &got = read.frames[i].image.pixels;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t p = 0; p < want.size(); p += 4) {
      SCOPED_TRACE(p / 4);
      if (want[p + 3] < 128) {
        EXPECT_EQ(got[p + 3], 0);
        continue;
      }
      EXPECT_EQ(got[p + 3], 255);
      EXPECT_EQ(got[p], want[p]);
      EXPECT_EQ(got[p + 1], want[p + 1]);
      EXPECT_EQ(got[p + 2], want[p + 2]);
    }
  }
}

TEST(AnimatedWebp, TheFileStartTellsAnAnimation) {
  const std::string animated = encode_animated_webp(sample_frames());
  const std::string still = webp_rgba(sample_rgba());
  struct head_case {
    const char *name;
    std::string head;
    bool animated;
  };
  const head_case cases[] = {
      {"animation", animated.substr(0, media::animated_webp_head_bytes), true},
      {"still", still, false},
      {"animation cut short", animated.substr(0, media::animated_webp_head_bytes - 1), false},
      {"not a WebP", "GIF89a" + std::string(30, '\x02'), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media::is_animated_webp(c.head), c.animated);
  }
}

TEST(AnimatedWebp, HostileFilesAreRefusedBeforeTheyAreDecoded) {
  const std::string animated = encode_animated_webp(sample_frames());
  struct hostile_case {
    const char *name;
    std::string bytes;
    std::string error;
  };
  const hostile_case cases[] = {
      {"garbage", std::string("RIFF\x10\0\0\0WEBPVP8X", 16) + std::string(20, '\x02'),
       "Not an animated WebP file"},
      {"cut short", animated.substr(0, animated.size() / 2), "Not an animated WebP file"},
      // a canvas over the pixel rule, in one frame of one pixel
      {"huge canvas", sparse_animated_webp(16000, 16000, 1), "The image is too large"},
      // within the rule as a still, not as a canvas held three times over
      {"large canvas", sparse_animated_webp(7000, 7000, 1),
       "The animation is too large (7000 x 7000 pixels)"},
      // each frame within the rule, all of them together not
      {"many frames", sparse_animated_webp(4096, 4096, 9),
       "The animation is too large (9 frames of 4096 x 4096 pixels)"},
      // frames of one pixel, each weighing as a GIF frame does
      {"a million frames", many_frame_webp(1'000'000),
       "The animation is too large (1000000 frames of 1 x 1 pixels)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto gif = media::animated_webp_to_gif(c.bytes);
    ASSERT_FALSE(gif);
    EXPECT_EQ(gif.error().message.substr(0, c.error.size()), c.error);
  }
}
