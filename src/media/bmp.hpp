#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"
#include "media/picture_stream.hpp"

#include <cstdint>

namespace meme::media {

// Decodes the BMP that `input` holds, a row at a time; with a `max_side`, within it, each row
// going into the reduction as it is read.
[[nodiscard]] result<rgba_image> decode_bmp_from(picture_stream &input, std::uint32_t max_side);

} // namespace meme::media
