#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"

#include <span>
#include <string>

namespace meme::media {

// One uncompressed text chunk of a PNG file: a key and its text, both ending in a NUL
// (libpng measures them itself).
struct png_text_entry {
  const char *key;
  const char *text;
};

struct png_options {
  int compression_level = 6;    // zlib's, 0 to 9
  bool sub_filter_only = false; // one cheap filter instead of libpng's choice per row
  std::span<const png_text_entry> texts;
};

// The picture as a PNG file, 8-bit RGBA, written in memory.
[[nodiscard]] result<std::string> write_png(const rgba_image &image, const png_options &options);

} // namespace meme::media
