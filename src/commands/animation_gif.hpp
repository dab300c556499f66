#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace meme {

// The GIFs kept in the cache: the newest this many, so copying many animations stays bounded.
inline constexpr std::size_t kept_animation_gifs = 64;

// The GIF of an animated WebP's bytes, made once into the "animations" folder of the app's
// cache and named after the bytes' digest, so a picture that changes gets a new GIF. A GIF found
// there is used again (and counts as new); making one removes the oldest beyond
// kept_animation_gifs.
[[nodiscard]] result<std::filesystem::path> animation_gif(app_handle &app, std::string_view webp);

} // namespace meme
