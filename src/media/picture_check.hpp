#pragma once

#include "core/result.hpp"

#include <string_view>

namespace meme::media {

// Whether `bytes` decode as the picture format `extension` names ("png", "jpg", "webp", "gif",
// "bmp"), so that data which only starts like a picture is not kept as one. PNG and BMP are
// decoded row by row into one row, a JPEG's header decoded and its stream walked segment by segment
// and scan by scan to its end marker, WebP scaled within 64 pixels; a GIF's
// blocks are walked to its end (no pixels: the program never decodes GIFs), as is an animated
// WebP's chunk list. The memory taken stays far below the picture's decoded size. An error is
// the decoder's description.
[[nodiscard]] result<void> check_picture(std::string_view bytes, std::string_view extension);

} // namespace meme::media
