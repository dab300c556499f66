#pragma once

// Stickers drawn as chat stickers look: a caption in a CJK font over a ground, in the styles
// that matter to reading them. For the reading tests and its benchmark (pango and cairo).

#include "media/picture.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace meme::testing_support {

enum class sticker_style {
  plain,         // black on white, centred
  colour,        // a coloured caption on a coloured ground
  outline_photo, // white with a black outline over a busy photo-like ground, at the top or bottom
  small_jpeg,    // 120 pixels, coloured, as a JPEG of quality 30
  turned,        // black on a light ground, turned by a few degrees
  gif,           // a two-frame GIF, the caption in the first frame
  clear_white,   // white on a transparent ground, a light figure above, as a PNG with alpha
};

struct sticker {
  std::string caption;
  std::string font; // a fontconfig family, e.g. "Noto Sans CJK SC"
  sticker_style style = sticker_style::plain;
  std::uint32_t seed = 1; // picks colours, place and ground
  std::uint32_t side = 240;
};

[[nodiscard]] const char *style_name(sticker_style style);

// The sticker's pixels, opaque but for clear_white's ground.
[[nodiscard]] media::rgba_image draw_sticker(const sticker &s);

// The sticker as a file: its bytes and the extension they need ("png", "jpg" or "gif").
struct sticker_file {
  std::string bytes;
  std::string extension;
};
[[nodiscard]] sticker_file encode_sticker(const sticker &s);

// A caption's characters, each its UTF-8 bytes: readings are judged by runs of them.
[[nodiscard]] std::vector<std::string> caption_characters(const std::string &text);

} // namespace meme::testing_support
