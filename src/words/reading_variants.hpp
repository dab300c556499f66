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

// The engine reads dark words on a plain light ground and gives up where a figure, a busy
// picture or an outline surrounds them, so each picture is shown to it a few ways and the most
// confident reading wins: as it is in grey (doubled when small, so the engine finds its lines),
// and its letters set apart from their ground, each drawn dark on white and cropped to them:
// the dark side and the light side of Otsu's threshold where the other side is the ground, and
// the white letters edged with a dark outline that most stickers over photos have. Set apart,
// the letters lose the ground, figures, specks and thin lines; this finds a caption wherever
// it sits, so no strips of the picture are read apart. A clear ground counts as white, or as
// black where what is drawn on it is mostly light.
[[nodiscard]] std::vector<reading_variant> reading_variants(const media::rgba_image &picture);

} // namespace meme::words
