#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"

#include <string>

namespace meme::media {

// The picture as a PNG file (8-bit RGBA), compressed for speed: it is made while a paste waits.
[[nodiscard]] result<std::string> encode_png(const rgba_image &image);

// The picture as a BMP file with a BITMAPV5HEADER: 32 bits per pixel with an alpha mask, rows
// from the bottom, straight alpha. Past its 14-byte file header it is a CF_DIBV5 bitmap.
[[nodiscard]] std::string encode_bmp_v5(const rgba_image &image);

} // namespace meme::media
