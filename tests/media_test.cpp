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

namespace {

// A JPEG with an EXIF segment that carries only the orientation tag, right after its SOI.
std::string with_orientation(const std::string &jpeg, int orientation) {
  std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
  exif[25] = static_cast<char>(orientation); // the low byte of the big-endian value
  std::string segment("\xff\xe1\0\0", 4);
  segment[3] = static_cast<char>(exif.size() + 2);
  return jpeg.substr(0, 2) + segment + exif + jpeg.substr(2);
}

} // namespace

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
