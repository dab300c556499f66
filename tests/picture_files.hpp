#pragma once

// Small real picture files made by the tests, each with the pixels it must decode to.

#include "media/clipboard_encodings.hpp"
#include "media/picture.hpp"

#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace meme::testing_support {

using media::rgba_image;

inline void write_bytes(const std::filesystem::path &file, const std::string &bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 3 x 2 pixels: opaque colours, one half-transparent and one fully transparent pixel.
inline rgba_image sample_rgba() {
  return {3, 2, {255, 0,  0,  255, 0,   255, 0,  255, 0,   0,   255, 255, //
                 10,  20, 30, 128, 200, 100, 50, 0,   255, 255, 255, 255}};
}

inline rgba_image opaque(rgba_image image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4)
    image.pixels[i] = 255;
  return image;
}

// A PNG written by libpng with 16-bit RGB samples: each 8-bit value v stored as v * 257 + 100,
// so scaling back must round, not truncate the low byte.
inline std::string png16_rgb(const rgba_image &image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<char *>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(image.width * 6);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const std::uint8_t v = image.pixels[(y * image.width + x) * 4 + c];
        const std::uint32_t wide = v == 255 ? 65535 : v * 257u + (v == 0 ? 0 : 100);
        row[x * 6 + c * 2] = static_cast<std::uint8_t>(wide >> 8);
        row[x * 6 + c * 2 + 1] = static_cast<std::uint8_t>(wide & 0xff);
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A grey JPEG of w x h pixels at full quality; the grey levels it decodes to are read back by
// the test within a small tolerance.
inline std::string jpeg_grey(int width, int height, std::uint8_t level) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width * height), level);
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, grey.data(), width, 0, height, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 100,
                  0) != 0)
    throw std::runtime_error(tjGetErrorStr2(tj));
  std::string out(reinterpret_cast<char *>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

inline std::string jpeg_rgb(const rgba_image &image) {
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, image.pixels.data(), static_cast<int>(image.width), 0,
                  static_cast<int>(image.height), TJPF_RGBA, &jpeg, &size, TJSAMP_444, 95, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(tj));
  std::string out(reinterpret_cast<char *>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

// A JPEG with an EXIF segment that carries only the orientation tag, right after its SOI.
inline std::string with_orientation(const std::string &jpeg, int orientation) {
  std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
  exif[25] = static_cast<char>(orientation); // the low byte of the big-endian value
  std::string segment("\xff\xe1\0\0", 4);
  segment[3] = static_cast<char>(exif.size() + 2);
  return jpeg.substr(0, 2) + segment + exif + jpeg.substr(2);
}

// Lossless, so the pixels come back exactly (libwebp keeps the colour of transparent pixels
// only when told to; the test compares alpha there).
inline std::string webp_rgba(const rgba_image &image) {
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  config.exact = 1;
  WebPPicture picture;
  WebPPictureInit(&picture);
  picture.use_argb = 1;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  WebPPictureImportRGBA(&picture, image.pixels.data(), static_cast<int>(image.width) * 4);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture))
    throw std::runtime_error("WebP encoding failed");
  std::string out(reinterpret_cast<char *>(writer.mem), writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  return out;
}

// A one-frame animation in the extended WebP layout (VP8X with the animation flag, ANIM, one
// ANMF holding `still`'s image chunk), put together by hand as animation writers lay it out.
inline std::string animated_webp(const std::string &still, std::uint32_t width,
                                 std::uint32_t height) {
  auto le = [](std::uint64_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  auto chunk = [&](std::string_view fourcc, const std::string &payload) {
    std::string c = std::string(fourcc) + le(payload.size(), 4) + payload;
    if (payload.size() % 2 != 0)
      c += '\0';
    return c;
  };
  const std::string image = still.substr(12); // the still's VP8 or VP8L chunk
  const std::string sizes = le(width - 1, 3) + le(height - 1, 3);
  const std::string body =
      "WEBP" + chunk("VP8X", std::string(1, '\x02') + std::string(3, '\0') + sizes) +
      chunk("ANIM", std::string(4, '\0') + le(0, 2)) +
      chunk("ANMF", le(0, 3) + le(0, 3) + sizes + le(100, 3) + std::string(1, '\0') + image);
  return "RIFF" + le(body.size(), 4) + body;
}

// An Adam7-interlaced 8-bit RGBA PNG, as some programs still write them.
inline std::string png_interlaced(const rgba_image &image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<char *>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(&image.pixels[std::size_t{y} * image.width * 4]);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The classic 24-bit BMP (BITMAPINFOHEADER, rows from the bottom, padded to 4 bytes).
inline std::string bmp24(const rgba_image &image) {
  const std::uint32_t stride = (image.width * 3 + 3) / 4 * 4;
  std::string out(54 + stride * image.height, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  out[0] = 'B', out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, image.width);
  put32(22, image.height);
  out[26] = 1, out[28] = 24;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t *px = &image.pixels[((image.height - 1 - y) * image.width + x) * 4];
      char *o = &out[54 + y * stride + x * 3];
      o[0] = static_cast<char>(px[2]), o[1] = static_cast<char>(px[1]),
      o[2] = static_cast<char>(px[0]);
    }
  return out;
}

// A one-pixel GIF; the copy never decodes a GIF, it only needs a real file.
inline std::string tiny_gif() {
  static const unsigned char gif[] = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  return std::string(reinterpret_cast<const char *>(gif), sizeof gif);
}

} // namespace meme::testing_support
