#pragma once

#include "core/result.hpp"

#include <string>
#include <string_view>

namespace meme::media {

// How much of a WebP file is_animated_webp needs: the RIFF header and the VP8X chunk's flags.
inline constexpr std::size_t animated_webp_head_bytes = 21;

// Whether a WebP file's start says it is an animation (the extended header's animation flag).
[[nodiscard]] bool is_animated_webp(std::string_view head);

// An animated WebP turned into an animated GIF file's bytes: every frame the whole canvas with a
// palette of its own, pixels more than half transparent kept transparent, the frames' durations
// (to GIF's hundredths of a second) and the loop count kept. All frames together may hold no
// more than max_pixels, each frame counted as at least 64 x 64, and the canvas no more than a
// third of it (each pixel is held three times over while a frame is written).
[[nodiscard]] result<std::string> animated_webp_to_gif(std::string_view webp);

} // namespace meme::media
