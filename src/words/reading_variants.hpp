#pragma once

#include "media/picture.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace meme::words {

// One byte a pixel, rows from the top: what the engine is given.
struct grey_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A way of showing the picture to the engine, named for the benchmark's log.
struct reading_variant {
  std::string_view name;
  grey_image image;
};

// The engine reads dark words on a light ground and gives up on words drawn over a busy
// picture, so each picture is shown a few ways and the most confident reading wins: as it is in
// grey; light words isolated and made dark (the white caption with a black outline that most
// stickers have), over the whole picture and over the top and bottom strips where captions sit.
// A small picture is enlarged first, since the engine needs letters of a certain height.
// Transparent pixels count as white.
[[nodiscard]] std::vector<reading_variant> reading_variants(const media::rgba_image &picture);

} // namespace meme::words
