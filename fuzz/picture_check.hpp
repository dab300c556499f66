#pragma once

#include "fuzz_check.hpp"
#include "media/picture.hpp"

#include <cstdint>
#include <string>

// What every decoder promises for any bytes: an error, or a picture within the pixel limit whose
// pixels are exactly its width times its height in RGBA.
inline void check_decoded(const meme::result<meme::media::rgba_image> &decoded) {
  if (!decoded)
    return;
  const auto &image = decoded.value();
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  FUZZ_REQUIRE(pixels <= meme::media::max_pixels);
  FUZZ_REQUIRE(image.pixels.size() == pixels * 4);
}

// The same bytes decoded within a few pixels, as thumbnails and the duplicates search decode
// (rows into a reduction, scaled decoders): an error, or a picture that fits.
inline void check_reduced(const char *format_path, const std::string &bytes) {
  constexpr std::uint32_t side = 16;
  const auto reduced = meme::media::decode_bytes_within(format_path, bytes, side);
  check_decoded(reduced);
  if (reduced)
    FUZZ_REQUIRE(reduced.value().width <= side && reduced.value().height <= side);
}

inline std::string fuzz_bytes(const unsigned char *data, std::size_t size) {
  return {reinterpret_cast<const char *>(data), size};
}
