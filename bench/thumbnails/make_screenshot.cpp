// Writes a long phone screenshot (1080 x 16000, a scrolled chat) as a PNG to the path given:
// a light background, bubbles of two colours with lines of "text" strokes, a status bar.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
    return 2;
  }
  constexpr std::uint32_t width = 1080, height = 16000, bubble = 260, bar = 90;
  std::FILE *out = std::fopen(argv[1], "wb");
  if (out == nullptr)
    return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(width * 3);
  unsigned state = 2024;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t slot = y / bubble, in = y % bubble;
    const bool mine = slot % 3 == 1;
    const std::uint32_t left = mine ? 380 : 40, right = mine ? 1040 : 40 + 520 + (slot * 53) % 180;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t *px = &row[x * 3];
      std::uint8_t r = 237, g = 237, b = 237; // background
      if (y < bar) {
        r = g = b = 30;
      } else if (in > 30 && in < bubble - 20 && x >= left && x < right) {
        r = mine ? 149 : 255, g = mine ? 236 : 255, b = mine ? 105 : 255;
        // text: strokes of glyph width on lines of 40 pixels, gaps between words
        const std::uint32_t line = (in - 30) % 48, column = (x - left) % 34;
        state = state * 1103515245u + 12345u;
        if (x > left + 24 && x + 24 < right && line > 10 && line < 40 && column < 26 &&
            ((x - left) / 34 + slot) % 7 != 0 && ((state >> 16) & 7) < 3)
          r = g = b = 20;
      }
      px[0] = r, px[1] = g, px[2] = b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 ? 0 : 1;
}
