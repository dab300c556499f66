#pragma once

#include "core/regular_file.hpp"

#include <string>

namespace meme {

// A cheap identity of an open file's content as it is now: its device, its file number and the
// time of its last change of any kind, to the system's finest step ("2049:1835021:1767567310.5"
// on Linux; the volume, the file ID and the change time on Windows). A file written anew or
// replaced under its name gets another stamp even when its size and modification second stay
// (cp -p, rsync -t, unzip). Empty when the system does not say.
[[nodiscard]] std::string content_stamp(const regular_file &file);

} // namespace meme
