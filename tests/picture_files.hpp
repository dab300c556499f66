#pragma once

// Small real picture files made by the tests, each with the pixels it must decode to.

#include "media/clipboard_encodings.hpp"
#include "media/picture.hpp"

#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <algorithm>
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

inline std::string jpeg_rgb(const rgba_image &image, int flags = 0) {
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, image.pixels.data(), static_cast<int>(image.width), 0,
                  static_cast<int>(image.height), TJPF_RGBA, &jpeg, &size, TJSAMP_444, 95,
                  flags) != 0)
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

// `v` in `n` bytes, least significant first.
inline std::string little_endian(std::uint64_t v, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}

// One RIFF chunk: its four-letter code, its size and its payload, padded to an even length.
inline std::string riff_chunk(std::string_view fourcc, const std::string &payload) {
  std::string c = std::string(fourcc) + little_endian(payload.size(), 4) + payload;
  if (payload.size() % 2 != 0)
    c += '\0';
  return c;
}

// A one-frame animation in the extended WebP layout (VP8X with the animation flag, ANIM, one
// ANMF holding `still`'s image chunk), put together by hand as animation writers lay it out.
inline std::string animated_webp(const std::string &still, std::uint32_t width,
                                 std::uint32_t height) {
  const auto le = little_endian;
  const auto chunk = riff_chunk;
  const std::string image = still.substr(12); // the still's VP8 or VP8L chunk
  const std::string sizes = le(width - 1, 3) + le(height - 1, 3);
  const std::string body =
      "WEBP" + chunk("VP8X", std::string(1, '\x02') + std::string(3, '\0') + sizes) +
      chunk("ANIM", std::string(4, '\0') + le(0, 2)) +
      chunk("ANMF", le(0, 3) + le(0, 3) + sizes + le(100, 3) + std::string(1, '\0') + image);
  return "RIFF" + le(body.size(), 4) + body;
}

// Lossy, as cameras and chat programs write WebP.
inline std::string webp_lossy(const rgba_image &image) {
  std::uint8_t *out = nullptr;
  const std::size_t size =
      WebPEncodeRGBA(image.pixels.data(), static_cast<int>(image.width),
                     static_cast<int>(image.height), static_cast<int>(image.width) * 4, 90, &out);
  if (size == 0)
    throw std::runtime_error("WebP encoding failed");
  std::string bytes(reinterpret_cast<char *>(out), size);
  WebPFree(out);
  return bytes;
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

// A PNG of the picture in another pixel form, for decoders that must read every form alike:
// grey forms take the red channel, a palette 16 entries chosen by red's high bits (with alpha
// in tRNS), 1-bit grey red's top bit; grey without alpha marks level 0 transparent by tRNS.
inline std::string png_form(const rgba_image &image, int color_type, int bit_depth,
                            bool interlaced) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<char *>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, bit_depth, color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  png_byte alphas[16];
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 16; ++i) {
      palette[i] = {static_cast<png_byte>(i * 17), static_cast<png_byte>(255 - i * 13),
                    static_cast<png_byte>(i * 5)};
      alphas[i] = static_cast<png_byte>(i * 17);
    }
    png_set_PLTE(png, info, palette, 16);
    png_set_tRNS(png, info, alphas, 16, nullptr);
  } else if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth == 8) {
    png_color_16 transparent{};
    png_set_tRNS(png, info, nullptr, 0, &transparent);
  }
  png_write_info(png, info);
  const int channels = color_type == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                       : color_type == PNG_COLOR_TYPE_RGB        ? 3
                       : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
  const int bytes = bit_depth / 8;
  std::vector<std::vector<std::uint8_t>> rows(image.height);
  std::vector<png_bytep> pointers(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    auto &row = rows[y];
    row.assign((std::size_t{image.width} * channels * bit_depth + 7) / 8, 0);
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t *px = &image.pixels[(std::size_t{y} * image.width + x) * 4];
      if (bit_depth < 8) { // 1-bit grey
        if (px[0] > 127)
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        continue;
      }
      if (color_type == PNG_COLOR_TYPE_PALETTE) {
        row[x] = px[0] >> 4;
        continue;
      }
      const bool grey =
          color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
      for (int c = 0; c < channels; ++c) {
        const std::uint8_t v = grey ? (c == 0 ? px[0] : px[3]) : px[c];
        for (int b = 0; b < bytes; ++b) // 16 bits: the value and a low byte that must round
          row[(std::size_t{x} * channels + c) * bytes + b] =
              b == 0 ? v : static_cast<std::uint8_t>(v ^ 0x5a);
      }
    }
    pointers[y] = row.data();
  }
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A 4-bit palette BMP with its rows from the top (negative height): 16 grey levels by red.
inline std::string bmp4_top_down(const rgba_image &image) {
  const std::uint32_t stride = (image.width * 4 + 31) / 32 * 4;
  const std::uint32_t data = 14 + 40 + 16 * 4;
  std::string out(data + stride * image.height, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  out[0] = 'B', out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, data);
  put32(14, 40);
  put32(18, image.width);
  put32(22, static_cast<std::uint32_t>(-static_cast<std::int32_t>(image.height)));
  out[26] = 1, out[28] = 4;
  for (std::uint32_t i = 0; i < 16; ++i)
    put32(54 + i * 4, (i * 17) * 0x010101u);
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t index = image.pixels[(std::size_t{y} * image.width + x) * 4] >> 4;
      out[data + y * stride + x / 2] |= static_cast<char>(x % 2 == 0 ? index << 4 : index);
    }
  return out;
}

// A 1-bit grey PNG of width x height written row by row, so that a picture of 100 megapixels
// costs the test little memory to make: stripes and a diagonal, compressed fast.
inline void write_big_grey_png(const std::filesystem::path &file, std::uint32_t width,
                               std::uint32_t height) {
  std::FILE *out = std::fopen(file.string().c_str(), "wb");
  if (out == nullptr)
    throw std::runtime_error("cannot write " + file.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row((width + 7) / 8);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), (y / 64) % 2 == 0 ? 0x0f : 0xf0);
    row[std::uint64_t{y} * (row.size() - 1) / height] = 0xff;
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

// A 1-bit BMP of width x height, rows from the bottom, written row by row alike.
inline void write_big_bmp(const std::filesystem::path &file, std::uint32_t width,
                          std::uint32_t height) {
  const std::uint32_t stride = (width + 31) / 32 * 4;
  std::string head(14 + 40 + 8, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      head[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  head[0] = 'B', head[1] = 'M';
  put32(2, static_cast<std::uint32_t>(head.size() + std::uint64_t{stride} * height));
  put32(10, static_cast<std::uint32_t>(head.size()));
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  head[26] = 1, head[28] = 1;
  put32(58, 0x00ffffff); // index 1: white; index 0 black
  std::ofstream out(file, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  std::string row(stride, '\0');
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), (y / 64) % 2 == 0 ? '\x0f' : '\xf0');
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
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
