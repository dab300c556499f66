#include "words/reading_variants.hpp"

#include <algorithm>

namespace meme::words {

namespace {

// Below this longer side the picture is doubled: a 120-pixel sticker's caption is then tall
// enough for the engine.
constexpr std::uint32_t enlarge_below = 300;

// Light words: nearly white and nearly without colour.
constexpr int light_from = 200;
constexpr int light_chroma = 48;

grey_image grey_of(const media::rgba_image &picture, std::uint32_t scale) {
  const std::uint32_t w = picture.width, h = picture.height;
  grey_image small{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
  for (std::size_t i = 0; i < small.pixels.size(); ++i) {
    const std::uint8_t *px = &picture.pixels[i * 4];
    const int luma = (px[0] * 77 + px[1] * 150 + px[2] * 29) >> 8;
    small.pixels[i] = static_cast<std::uint8_t>((luma * px[3] + 255 * (255 - px[3])) / 255);
  }
  if (scale == 1)
    return small;
  // Bilinear, so that the letters' edges stay smooth for the engine's own thresholding.
  grey_image big{w * scale, h * scale, std::vector<std::uint8_t>(std::size_t{w} * h * scale * scale)};
  for (std::uint32_t y = 0; y < big.height; ++y) {
    const float sy = std::max(0.f, (y + 0.5f) / scale - 0.5f);
    const std::uint32_t y0 = std::min(static_cast<std::uint32_t>(sy), h - 1);
    const std::uint32_t y1 = std::min(y0 + 1, h - 1);
    const float fy = sy - y0;
    for (std::uint32_t x = 0; x < big.width; ++x) {
      const float sx = std::max(0.f, (x + 0.5f) / scale - 0.5f);
      const std::uint32_t x0 = std::min(static_cast<std::uint32_t>(sx), w - 1);
      const std::uint32_t x1 = std::min(x0 + 1, w - 1);
      const float fx = sx - x0;
      auto at = [&](std::uint32_t xx, std::uint32_t yy) { return small.pixels[yy * w + xx]; };
      const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
      const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
      big.pixels[std::size_t{y} * big.width + x] =
          static_cast<std::uint8_t>(top + (bottom - top) * fy + 0.5f);
    }
  }
  return big;
}

// Dark where the picture is light and colourless, white elsewhere, enlarged as `scale` says.
grey_image light_isolated(const media::rgba_image &picture, std::uint32_t scale) {
  const std::uint32_t w = picture.width, h = picture.height;
  grey_image out{w * scale, h * scale, std::vector<std::uint8_t>(std::size_t{w} * h * scale * scale)};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t *px = &picture.pixels[(std::size_t{y} * w + x) * 4];
      const int high = std::max({px[0], px[1], px[2]}), low = std::min({px[0], px[1], px[2]});
      const bool light = px[3] >= 128 && low >= light_from && high - low <= light_chroma;
      for (std::uint32_t dy = 0; dy < scale; ++dy)
        std::fill_n(&out.pixels[(std::size_t{y} * scale + dy) * out.width + x * scale], scale,
                    light ? 0 : 255);
    }
  return out;
}

grey_image rows_of(const grey_image &image, std::uint32_t from, std::uint32_t to) {
  grey_image out{image.width, to - from, {}};
  out.pixels.assign(image.pixels.begin() + std::size_t{from} * image.width,
                    image.pixels.begin() + std::size_t{to} * image.width);
  return out;
}

} // namespace

std::vector<reading_variant> reading_variants(const media::rgba_image &picture) {
  std::vector<reading_variant> out;
  if (picture.width == 0 || picture.height == 0)
    return out;
  const std::uint32_t scale = std::max(picture.width, picture.height) < enlarge_below ? 2 : 1;
  out.push_back({"grey", grey_of(picture, scale)});
  grey_image light = light_isolated(picture, scale);
  const std::uint32_t strip = light.height * 2 / 5;
  if (strip >= 16) {
    out.push_back({"light top", rows_of(light, 0, strip)});
    out.push_back({"light bottom", rows_of(light, light.height - strip, light.height)});
  }
  out.push_back({"light", std::move(light)});
  return out;
}

} // namespace meme::words
