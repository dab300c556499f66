#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"

#include <cstdint>
#include <optional>
#include <string>

// A picture file read afresh, with the size and modification time of the very bytes read, so
// that what is made of it can be kept under the file as it was.
namespace meme::media {

struct decoded_file {
  result<rgba_image> image; // as decode_picture_within decodes it
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};

// The picture at `path` decoded within `max_side`, opened as open_regular_file opens it; nullopt
// when it cannot be opened.
[[nodiscard]] std::optional<decoded_file> decode_file_within(const std::string &path,
                                                             std::uint32_t max_side);

// The picture's size as the start of its file states it (picture_size_in_header, and a GIF's
// screen); 0 x 0 when it does not say or cannot be read.
[[nodiscard]] picture_size size_in_file_header(const std::string &path);

} // namespace meme::media
