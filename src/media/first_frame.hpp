#pragma once

#include "core/regular_file.hpp"
#include "core/result.hpp"
#include "media/picture.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace meme::media {

// The picture as one still, within max_side × max_side as decode_picture_within makes it: a
// GIF's first frame (over the screen's size, rows going one by one into the reduction, so that
// a pixel bomb costs one row of memory), an animated WebP's first frame, any other picture as
// decode_picture_within decodes it. For what reads a picture's content, never for showing it:
// later frames and their timing are left out.
[[nodiscard]] result<rgba_image>
decode_first_frame_within(const std::string &path, regular_file &file, std::uint32_t max_side);

// A GIF's first frame from its bytes, within max_side; transparent pixels have alpha 0.
[[nodiscard]] result<rgba_image> decode_gif_first_frame(std::string_view bytes,
                                                        std::uint32_t max_side);

} // namespace meme::media
