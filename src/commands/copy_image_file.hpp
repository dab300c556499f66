#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string>

namespace meme {

// Puts one picture on the clipboard, the route chosen by its extension alone: a GIF as the file
// itself (so its animation survives the paste), once it starts with the GIF signature; an
// animated WebP as the file of the GIF made of it (animation_gif); any other picture decoded to
// pixels.
[[nodiscard]] result<void> copy_image_file(app_handle &app, const std::string &file_path);

// The command: the copy, then the picture first in the recently sent list. The list is a
// convenience: the copy stands whatever becomes of it.
[[nodiscard]] result<void> copy_image_file_and_remember(app_handle &app,
                                                        const std::string &file_path);

// Whether copy_image_file takes the file route: the extension is "gif" in any letter case.
[[nodiscard]] bool is_gif_path(const std::string &file_path);

} // namespace meme
