#pragma once

#include <string>
#include <vector>

namespace meme {

// Those of `paths` that are animated WebP pictures, as the start of each file says, in the
// order given. A GIF is known by its name and not asked about; a file that cannot be read is
// taken as still. The grid asks for the pictures it shows, so the folder's scan never reads them.
[[nodiscard]] std::vector<std::string> animated_pictures(const std::vector<std::string> &paths);

} // namespace meme
