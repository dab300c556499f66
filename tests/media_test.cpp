#include "media/clipboard_encodings.hpp"
#include "media/picture.hpp"
#include "picture_files.hpp"
#include "system_texts.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace meme;
using namespace meme::testing_support;
using media::rgba_image;

namespace {

std::string bytes_of(const std::vector<std::uint8_t> &pixels) {
  return std::string(pixels.begin(), pixels.end());
}

void expect_same(const rgba_image &got, const rgba_image &want) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(bytes_of(got.pixels), bytes_of(want.pixels));
}

} // namespace

TEST(DecodePicture, EachFormatGivesThePixelsWritten) {
  temp_dir dir;
  const rgba_image sample = sample_rgba();
  auto png = media::encode_png(sample);
  ASSERT_TRUE(png) << png.error();
  struct picture_case {
    const char *name;
    std::string bytes;
    rgba_image want;
  };
  const picture_case cases[] = {
      {"alpha.png", png.value(), sample},
      {"SHOUT.PNG", png.value(), sample},
      {"deep.png", png16_rgb(sample), opaque(sample)}, // 16-bit samples, rounded to 8
      {"alpha.webp", webp_rgba(sample), sample},
      {"classic.bmp", bmp24(sample), opaque(sample)},
      {"v5.bmp", media::encode_bmp_v5(sample), sample},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    auto decoded = media::decode_picture((dir / c.name).string());
    ASSERT_TRUE(decoded) << decoded.error();
    expect_same(decoded.value(), c.want);
  }
}

TEST(DecodePicture, AGreyJpegIsSpreadOverTheColourChannelsAndOpaque) {
  temp_dir dir;
  write_bytes(dir / "grey.JPG", jpeg_grey(5, 3, 77));
  auto decoded = media::decode_picture((dir / "grey.JPG").string());
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded.value().width, 5u);
  ASSERT_EQ(decoded.value().height, 3u);
  const auto &px = decoded.value().pixels;
  for (std::size_t i = 0; i < px.size(); i += 4) {
    EXPECT_NEAR(px[i], 77, 1);
    EXPECT_EQ(px[i], px[i + 1]);
    EXPECT_EQ(px[i], px[i + 2]);
    EXPECT_EQ(px[i + 3], 255);
  }
}

TEST(DecodePicture, FailuresCarryTheDecodersDescription) {
  temp_dir dir;
  auto png = media::encode_png(sample_rgba()).value();
  struct failure_case {
    const char *name;
    std::string bytes;
    std::string error; // the start of the description
  };
  const failure_case cases[] = {
      {"truncated.png", png.substr(0, png.size() - 20), ""},
      {"really-a-jpeg.png", jpeg_grey(4, 4, 9), "Not a PNG file"},
      {"really-a-png.jpg", png, ""},
      {"truncated.jpg", jpeg_grey(64, 64, 9).substr(0, 300), ""},
      {"text.webp", "RIFF but not a picture, only some text", "Not a WebP file"},
      {"empty.bmp", "", "Not a BMP file"},
      {"cut.bmp", bmp24(sample_rgba()).substr(0, 60), "The file ends before the BMP pixel data"},
      {"notes.txt", png, "The image format could not be determined"},
      {"no-extension", png, "The image format could not be determined"},
      {".png", png, "The image format could not be determined"}, // a hidden file, no extension
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    auto decoded = media::decode_picture((dir / c.name).string());
    ASSERT_FALSE(decoded);
    EXPECT_FALSE(decoded.error().message.empty());
    EXPECT_EQ(decoded.error().message.rfind(c.error, 0), 0u) << decoded.error();
  }
  auto missing = media::decode_picture((dir / "gone.png").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, missing_file_text());
}

TEST(ClipboardEncodings, PngAndBmpRoundTripWithTransparency) {
  const rgba_image sample = sample_rgba();
  auto png = media::encode_png(sample);
  ASSERT_TRUE(png) << png.error();
  auto from_png = media::decode_png(png.value());
  ASSERT_TRUE(from_png) << from_png.error();
  expect_same(from_png.value(), sample);

  const std::string bmp = media::encode_bmp_v5(sample);
  ASSERT_EQ(bmp.size(), 14u + 124u + 3u * 2u * 4u);
  EXPECT_EQ(static_cast<unsigned char>(bmp[14]), 124); // BITMAPV5HEADER
  EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 32);  // bits per pixel
  EXPECT_EQ(static_cast<unsigned char>(bmp[30]), 3);   // BI_BITFIELDS
  // the first stored row is the bottom one: its first pixel, BGRA, half transparent
  EXPECT_EQ(bmp.substr(138, 4), std::string("\x1e\x14\x0a\x80", 4));
  auto from_bmp = media::decode_bmp(bmp);
  ASSERT_TRUE(from_bmp) << from_bmp.error();
  expect_same(from_bmp.value(), sample);
}

TEST(DecodeBmp, PaletteAndTopDownPictures) {
  // 2 x 2, 8-bit palette of two colours, rows stored from the top (negative height)
  std::string bmp(14 + 40 + 8 + 8, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(10, 14 + 40 + 8);
  put32(14, 40);
  put32(18, 2);
  put32(22, static_cast<std::uint32_t>(-2));
  bmp[26] = 1, bmp[28] = 8;
  put32(46, 2);
  put32(54, 0x000000ff);    // index 0: blue (BGR0)
  put32(58, 0x00ff0000);    // index 1: red
  bmp[62] = 1, bmp[63] = 0; // top row: red, blue
  bmp[66] = 0, bmp[67] = 1; // bottom row: blue, red
  auto decoded = media::decode_bmp(bmp);
  ASSERT_TRUE(decoded) << decoded.error();
  expect_same(decoded.value(), rgba_image{2,
                                          2,
                                          {255, 0, 0, 255, 0, 0, 255, 255, //
                                           0, 0, 255, 255, 255, 0, 0, 255}});
  bmp[62] = 7; // an index past the palette
  EXPECT_FALSE(media::decode_bmp(bmp));
}

TEST(DecodeJpeg, TheExifOrientationTurnsThePictureUpright) {
  // 3 x 2 opaque blocks of far-apart colours, so JPEG's small errors cannot swap them
  const rgba_image stored{3, 2, {255, 0,   0, 255, 0, 255, 0, 255, 0,   0,   255, 255, //
                                 255, 255, 0, 255, 0, 0,   0, 255, 255, 255, 255, 255}};
  const std::string jpeg = jpeg_rgb(stored);
  auto pixel = [](const rgba_image &image, std::uint32_t x, std::uint32_t y) {
    const auto *p = &image.pixels[(y * image.width + x) * 4];
    return std::array<int, 3>{p[0] > 127, p[1] > 127, p[2] > 127};
  };
  struct orientation_case {
    int orientation;
    std::uint32_t width, height;
    // where the stored top-left (red) and top-right (blue) pixels end up
    std::uint32_t red_x, red_y, blue_x, blue_y;
  };
  const orientation_case cases[] = {
      {1, 3, 2, 0, 0, 2, 0}, {2, 3, 2, 2, 0, 0, 0}, {3, 3, 2, 2, 1, 0, 1}, {4, 3, 2, 0, 1, 2, 1},
      {5, 2, 3, 0, 0, 0, 2}, {6, 2, 3, 1, 0, 1, 2}, {7, 2, 3, 1, 2, 1, 0}, {8, 2, 3, 0, 2, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.orientation);
    auto decoded = media::decode_jpeg(with_orientation(jpeg, c.orientation));
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded.value().width, c.width);
    ASSERT_EQ(decoded.value().height, c.height);
    EXPECT_EQ(pixel(decoded.value(), c.red_x, c.red_y), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(pixel(decoded.value(), c.blue_x, c.blue_y), (std::array<int, 3>{0, 0, 1}));
  }
}

TEST(DecodeJpeg, ACmykPictureIsMixedToRgb) {
  // inverted CMYK as print programs store it: 255 is no ink. Red is full magenta and yellow.
  const std::vector<unsigned char> inks = {255, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255};
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  ASSERT_EQ(tjCompress2(tj, inks.data(), 3, 0, 1, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 100, 0), 0)
      << tjGetErrorStr2(tj);
  const std::string bytes(reinterpret_cast<char *>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);

  auto decoded = media::decode_jpeg(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  const std::uint8_t want[] = {255, 0,   0,   255, 0,   0,
                               0,   255, 255, 255, 255, 255}; // red, black, white
  ASSERT_EQ(decoded.value().pixels.size(), sizeof want);
  for (std::size_t i = 0; i < sizeof want; ++i)
    EXPECT_NEAR(decoded.value().pixels[i], want[i], 8) << i;
}

TEST(FitWithin, KeepsTheAspectAndNeverEnlarges) {
  struct fit_case {
    std::uint32_t width, height, max_side;
    media::picture_size want;
  };
  const fit_case cases[] = {
      {4000, 3000, 256, {256, 192}}, {3000, 4000, 256, {192, 256}}, {100, 50, 256, {100, 50}},
      {256, 256, 256, {256, 256}},   {10000, 1, 256, {256, 1}},     {9, 8, 9, {9, 8}},
      {257, 3, 256, {256, 3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(media::fit_within(c.width, c.height, c.max_side), c.want);
  }
}

TEST(DecodePictureWithin, AreaAveragesAndTransparentPixelsLendNoColour) {
  // 4 x 2: the left half red and white, the right half blue beside a transparent green pixel
  const rgba_image picture{
      4, 2, {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 0, //
             255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 0}};
  temp_dir dir;
  write_bytes(dir / "p.png", media::encode_png(picture).value());
  auto file = open_regular_file((dir / "p.png").string());
  ASSERT_TRUE(file) << file.error;
  auto reduced = media::decode_picture_within((dir / "p.png").string(), file.file, 2);
  ASSERT_TRUE(reduced) << reduced.error();
  expect_same(reduced.value(), rgba_image{2, 1, {255, 128, 128, 255, 0, 0, 255, 128}});
}

TEST(DecodePictureWithin, ASmallPictureComesBackAsItIs) {
  temp_dir dir;
  const rgba_image sample = sample_rgba();
  write_bytes(dir / "small.png", media::encode_png(sample).value());
  auto file = open_regular_file((dir / "small.png").string());
  ASSERT_TRUE(file) << file.error;
  auto decoded = media::decode_picture_within((dir / "small.png").string(), file.file, 256);
  ASSERT_TRUE(decoded) << decoded.error();
  expect_same(decoded.value(), sample);
}

namespace {

// A photo-like JPEG: smooth gradients, so a scaled decode and a full decode agree closely.
rgba_image gradient(std::uint32_t width, std::uint32_t height) {
  rgba_image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t *p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>(128 + (x + y) % 64);
      p[3] = 255;
    }
  return image;
}

} // namespace

TEST(DecodePictureWithin, AJpegDecodedScaledMatchesTheFullPictureReduced) {
  temp_dir dir;
  const std::string jpeg = jpeg_rgb(gradient(1600, 1200));
  struct scale_case {
    const char *name;
    std::string bytes;
    std::uint32_t max_side;
    media::picture_size want;
  };
  const scale_case cases[] = {
      {"eighth.jpg", jpeg, 64, {64, 48}},      // 1/8 gives 200 x 150, then reduced
      {"half.jpg", jpeg, 700, {700, 525}},     // only 1/2 and up reach 700
      {"whole.jpg", jpeg, 1600, {1600, 1200}}, // fits already
      {"turned.jpg", with_orientation(jpeg, 6), 64, {48, 64}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    auto file = open_regular_file((dir / c.name).string());
    ASSERT_TRUE(file) << file.error;
    auto scaled = media::decode_picture_within((dir / c.name).string(), file.file, c.max_side);
    ASSERT_TRUE(scaled) << scaled.error();
    ASSERT_EQ((media::picture_size{scaled.value().width, scaled.value().height}), c.want);
    auto full = media::decode_jpeg(c.bytes);
    ASSERT_TRUE(full) << full.error();
    const rgba_image reference = media::reduce_picture(full.value(), c.want);
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < reference.pixels.size(); ++i)
      difference += static_cast<std::uint64_t>(
          std::abs(int{reference.pixels[i]} - int{scaled.value().pixels[i]}));
    EXPECT_LT(double(difference) / double(reference.pixels.size()), 3.0);
  }
}

namespace {

// Sharp detail in every channel and alpha from none to full: a pixel put in the wrong place or
// weighed wrongly shows.
rgba_image pattern(std::uint32_t width, std::uint32_t height) {
  rgba_image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t *p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + y * 3);
      p[1] = static_cast<std::uint8_t>(x ^ y);
      p[2] = static_cast<std::uint8_t>(y * 255 / height);
      p[3] = static_cast<std::uint8_t>((x / 5 + y / 3) % 4 * 85);
    }
  return image;
}

} // namespace

TEST(DecodePictureWithin, EachFormatReducedWhileDecodedMatchesTheFullPictureReduced) {
  temp_dir dir;
  const rgba_image sharp = pattern(613, 301), tall = pattern(61, 1500), small = pattern(50, 40);
  const rgba_image smooth = gradient(900, 700);
  struct form_case {
    const char *name;
    std::string bytes;
    std::uint32_t max_side;
    double tolerance; // mean difference per channel from the full picture reduced; 0: exact
  };
  const form_case cases[] = {
      {"rgba.png", png_form(sharp, PNG_COLOR_TYPE_RGB_ALPHA, 8, false), 64, 0},
      {"rgba-interlaced.png", png_form(sharp, PNG_COLOR_TYPE_RGB_ALPHA, 8, true), 256, 0},
      {"tall-interlaced.png", png_form(tall, PNG_COLOR_TYPE_RGB_ALPHA, 8, true), 64, 0},
      {"small-interlaced.png", png_form(small, PNG_COLOR_TYPE_RGB_ALPHA, 8, true), 64, 0},
      // passes without a column or a row
      {"column-interlaced.png", png_form(pattern(1, 700), PNG_COLOR_TYPE_RGB_ALPHA, 8, true), 64,
       0},
      {"row-interlaced.png", png_form(pattern(700, 3), PNG_COLOR_TYPE_RGB_ALPHA, 8, true), 64, 0},
      {"rgb16-interlaced.png", png_form(sharp, PNG_COLOR_TYPE_RGB, 16, true), 64, 0},
      {"palette-trns.png", png_form(sharp, PNG_COLOR_TYPE_PALETTE, 8, false), 64, 0},
      {"grey-trns.png", png_form(sharp, PNG_COLOR_TYPE_GRAY, 8, false), 64, 0},
      {"grey1.png", png_form(tall, PNG_COLOR_TYPE_GRAY, 1, false), 64, 0},
      {"grey-alpha16.png", png_form(sharp, PNG_COLOR_TYPE_GRAY_ALPHA, 16, true), 128, 0},
      {"bottom-up.bmp", bmp24(sharp), 64, 0},
      {"alpha-v5.bmp", media::encode_bmp_v5(sharp), 256, 0},
      {"palette-top-down.bmp", bmp4_top_down(tall), 64, 0},
      {"lossless.webp", webp_rgba(smooth), 64, 2},
      {"lossy.webp", webp_lossy(smooth), 256, 2},
      {"photo.jpg", jpeg_rgb(smooth), 64, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    write_bytes(dir / c.name, c.bytes);
    auto full = media::decode_picture(path);
    ASSERT_TRUE(full) << full.error();
    const rgba_image reference = media::reduce_picture(
        full.value(), media::fit_within(full.value().width, full.value().height, c.max_side));
    auto file = open_regular_file(path);
    ASSERT_TRUE(file) << file.error;
    auto reduced = media::decode_picture_within(path, file.file, c.max_side);
    ASSERT_TRUE(reduced) << reduced.error();
    if (c.tolerance == 0) {
      expect_same(reduced.value(), reference);
      continue;
    }
    ASSERT_EQ(reduced.value().width, reference.width);
    ASSERT_EQ(reduced.value().height, reference.height);
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < reference.pixels.size(); ++i)
      difference += static_cast<std::uint64_t>(
          std::abs(int{reference.pixels[i]} - int{reduced.value().pixels[i]}));
    EXPECT_LT(double(difference) / double(reference.pixels.size()), c.tolerance);
  }
}

TEST(DecodePictureWithin, ACutFileFailsInEveryFormThatIsReadInRows) {
  temp_dir dir;
  const rgba_image sharp = pattern(613, 301);
  const std::string forms[][2] = {
      {"cut.png", png_form(sharp, PNG_COLOR_TYPE_RGB_ALPHA, 8, false)},
      {"cut-interlaced.png", png_form(sharp, PNG_COLOR_TYPE_RGB_ALPHA, 8, true)},
      {"cut.bmp", bmp24(sharp)},
  };
  for (const auto &[name, bytes] : forms) {
    SCOPED_TRACE(name);
    write_bytes(dir / name, bytes.substr(0, bytes.size() * 2 / 3));
    auto file = open_regular_file((dir / name).string());
    ASSERT_TRUE(file) << file.error;
    EXPECT_FALSE(media::decode_picture_within((dir / name).string(), file.file, 64));
  }
}

TEST(DecodePictureWithin, RefusesWhatTheFullDecodeRefuses) {
  temp_dir dir;
  // a JPEG whose frame header claims 30000 x 30000 pixels: refused before any pixel is made
  std::string bomb = jpeg_grey(16, 16, 50);
  const auto sof = bomb.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  bomb[sof + 5] = bomb[sof + 7] = static_cast<char>(30000 >> 8);
  bomb[sof + 6] = bomb[sof + 8] = static_cast<char>(30000 & 0xff);
  struct refusal_case {
    const char *name;
    std::string bytes;
    std::string error;
  };
  const refusal_case cases[] = {
      {"bomb.jpg", bomb, "The image is too large"},
      {"text.jpg", "not a picture", ""},
      {"anim.gif", tiny_gif(), "The image format could not be determined"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / c.name, c.bytes);
    auto file = open_regular_file((dir / c.name).string());
    ASSERT_TRUE(file) << file.error;
    auto decoded = media::decode_picture_within((dir / c.name).string(), file.file, 256);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message.rfind(c.error, 0), 0u) << decoded.error().message;
  }
}
