/*
 * Encodes an RGBA picture as a PNG held in a string, using libpng. write_png prepares the row
 * pointers and text entries, and write_rows takes libpng through its calls while write_bytes
 * gathers the output in a png_output. An error inside libpng comes back to write_rows by longjmp
 * and becomes a failed result.
 */
#include "media/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace meme::media {

namespace {

struct png_output {
  std::string out;
  std::string error;
  std::jmp_buf jump;
};

// libpng requires that its error handler does not return. The message is stored first, then the
// jump lands in the setjmp test of write_rows.
void write_error(png_structp png, png_const_charp message) {
  auto *output = static_cast<png_output *>(png_get_error_ptr(png));
  output->error = message;
  std::longjmp(output->jump, 1);
}

void write_warning(png_structp, png_const_charp) {}

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<png_output *>(png_get_io_ptr(png))
      ->out.append(reinterpret_cast<char *>(data), length);
}

// libpng's own flush would take the output for a FILE.
void flush_nothing(png_structp) {}

} // namespace

namespace {

// Apart from the rows and texts, so that nothing the longjmp may clobber is built here.
result<std::string> write_rows(const rgba_image &image, const png_options &options,
                               const std::vector<png_const_bytep> &rows,
                               std::vector<png_text> &texts) {
  // Everything a longjmp back here must find intact lives in `output` or before setjmp.
  png_output output;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, write_error, write_warning);
  if (png == nullptr)
    return fail("Out of memory");
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when first reached and 1 when write_error jumps back, so this one branch frees
  // the structs both when info could not be made and after a later libpng error.
  if (info == nullptr || setjmp(output.jump) != 0) {
    png_destroy_write_struct(&png, info == nullptr ? nullptr : &info);
    return fail(output.error.empty() ? std::string("Out of memory") : output.error);
  }
  png_set_write_fn(png, &output, write_bytes, flush_nothing);
  png_set_compression_level(png, options.compression_level);
  if (options.sub_filter_only)
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The texts must be set before png_write_info, which writes them ahead of the image data.
  if (!texts.empty())
    png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::move(output.out);
}

} // namespace

result<std::string> write_png(const rgba_image &image, const png_options &options) {
  std::vector<png_const_bytep> rows(image.height);
  // Rows lie packed at 4 bytes a pixel: with a width of 100, row 3 starts at byte 1200. Widening y
  // first makes the product a size_t instead of a 32-bit number.
  for (std::uint32_t y = 0; y < image.height; ++y)
    rows[y] = image.pixels.data() + std::size_t{y} * image.width * 4;
  std::vector<png_text> texts(options.texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[i].key = const_cast<char *>(options.texts[i].key);
    texts[i].text = const_cast<char *>(options.texts[i].text);
  }
  return write_rows(image, options, rows, texts);
}

} // namespace meme::media
