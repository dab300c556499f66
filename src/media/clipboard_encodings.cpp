#include "media/clipboard_encodings.hpp"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace meme::media {

namespace {

struct png_writer {
  std::string out;
  std::string error;
  std::vector<png_const_bytep> rows;
  std::jmp_buf jump;
};

void png_write_error(png_structp png, png_const_charp message) {
  auto *writer = static_cast<png_writer *>(png_get_error_ptr(png));
  writer->error = message;
  std::longjmp(writer->jump, 1);
}

void png_write_warning(png_structp, png_const_charp) {}

void png_write_bytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<png_writer *>(png_get_io_ptr(png))
      ->out.append(reinterpret_cast<char *>(data), length);
}

void put_u16(std::string &out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<char>(value & 0xff);
  out[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

void put_u32(std::string &out, std::size_t at, std::uint32_t value) {
  put_u16(out, at, value & 0xffff);
  put_u16(out, at + 2, value >> 16);
}

} // namespace

result<std::string> encode_png(const rgba_image &image) {
  // State that an error (a longjmp back here) must find lives in `writer`.
  png_writer writer;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, png_write_error, png_write_warning);
  if (png == nullptr)
    return fail("Out of memory");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(writer.jump) != 0) {
    png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
    return fail(writer.error.empty() ? std::string("Out of memory") : writer.error);
  }
  png_set_write_fn(png, &writer, png_write_bytes, nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // a paste waits for it: fast compression, one cheap filter
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  writer.rows.resize(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y)
    writer.rows[y] = image.pixels.data() + std::size_t{y} * image.width * 4;
  png_write_image(png, const_cast<png_bytepp>(writer.rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::move(writer.out);
}

std::string encode_bmp_v5(const rgba_image &image) {
  constexpr std::size_t file_header = 14, info_header = 124;
  const std::size_t pixel_bytes = std::size_t{image.width} * image.height * 4;
  std::string out(file_header + info_header + pixel_bytes, '\0');

  out[0] = 'B', out[1] = 'M';
  put_u32(out, 2, static_cast<std::uint32_t>(out.size()));
  put_u32(out, 10, file_header + info_header);

  const std::size_t h = file_header;
  put_u32(out, h, info_header);
  put_u32(out, h + 4, image.width);
  put_u32(out, h + 8, image.height); // positive: rows from the bottom, as CF_DIBV5 expects
  put_u16(out, h + 12, 1);           // planes
  put_u16(out, h + 14, 32);          // bits per pixel
  put_u32(out, h + 16, 3);           // BI_BITFIELDS
  put_u32(out, h + 20, static_cast<std::uint32_t>(pixel_bytes));
  put_u32(out, h + 24, 2835); // 72 dpi
  put_u32(out, h + 28, 2835);
  put_u32(out, h + 40, 0x00ff0000); // red mask
  put_u32(out, h + 44, 0x0000ff00); // green
  put_u32(out, h + 48, 0x000000ff); // blue
  put_u32(out, h + 52, 0xff000000); // alpha
  put_u32(out, h + 56, 0x73524742); // LCS_sRGB
  put_u32(out, h + 108, 4);         // LCS_GM_IMAGES

  char *pixels = out.data() + file_header + info_header;
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t *in = image.pixels.data() + std::size_t{image.height - 1 - y} * row_bytes;
    char *row = pixels + std::size_t{y} * row_bytes;
    for (std::uint32_t x = 0; x < image.width; ++x, in += 4, row += 4) {
      row[0] = static_cast<char>(in[2]);
      row[1] = static_cast<char>(in[1]);
      row[2] = static_cast<char>(in[0]);
      row[3] = static_cast<char>(in[3]);
    }
  }
  return out;
}

} // namespace meme::media
