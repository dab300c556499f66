#pragma once

#include "core/regular_file.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace meme::media {

// A decoded picture: 8-bit RGBA, straight (not premultiplied) alpha, rows from the top.
struct rgba_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels; // width * height * 4 bytes
};

// Pictures larger than this are refused rather than decoded into gigabytes of memory.
inline constexpr std::uint64_t max_pixels = std::uint64_t{1} << 27; // 134 megapixels

// Whether a picture of `width` x `height` may be decoded: some pixels, at most max_pixels.
[[nodiscard]] result<void> check_pixel_count(std::uint64_t width, std::uint64_t height);

// Decodes a PNG, JPEG, WebP or BMP file to RGBA. The format comes from the file's extension
// (ASCII letters in any case), never from its content. Grey is spread over the colour channels,
// a picture without alpha is opaque, deeper samples are scaled to 8 bits. An error is the
// decoder's description: the system's text when the file cannot be read, or why it is not
// read (not a regular file, too large).
[[nodiscard]] result<rgba_image> decode_picture(const std::string &path);

// The same on a file already opened; `path` only names the format.
[[nodiscard]] result<rgba_image> decode_picture(const std::string &path, regular_file &file);

// Decodes so that the result fits within max_side × max_side, aspect kept, never enlarged;
// JPEG is decoded directly at 1/2 to 1/8 scale where that is enough, then reduced. Reduction
// averages each output pixel's area, weighted by alpha so transparent pixels lend no colour.
// A picture over max_pixels is refused as decode_picture refuses it.
[[nodiscard]] result<rgba_image> decode_picture_within(const std::string &path, regular_file &file,
                                                       std::uint32_t max_side);

// The same on the file at `path`, opened as open_regular_file opens it: what is no regular file
// within the cap is refused unopened, never waited on.
[[nodiscard]] result<rgba_image> decode_picture_within(const std::string &path,
                                                       std::uint32_t max_side);

// The same on the bytes of a file already read, whose format `path` names.
[[nodiscard]] result<rgba_image>
decode_bytes_within(const std::string &path, const std::string &bytes, std::uint32_t max_side);

// The size that `width` x `height` takes when made to fit within max_side × max_side, aspect
// kept, never enlarged, at least 1 pixel a side.
struct picture_size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const picture_size &) const = default;
};
[[nodiscard]] picture_size fit_within(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t max_side);

// The picture reduced to `size` (not larger than the picture) by area averaging.
[[nodiscard]] rgba_image reduce_picture(const rgba_image &image, picture_size size);

// The EXIF orientation (1 to 8) of a JPEG's bytes (its start is enough), 1 when it has none.
// Cameras store pictures as the sensor saw them and this tag says how to turn them; the web view
// shows them turned, so the clipboard and every size shown must follow it: 5 to 8 swap the sides.
[[nodiscard]] int exif_orientation(std::string_view jpeg);

// The same decoders, on the bytes of a file already read.
[[nodiscard]] result<rgba_image> decode_png(const std::string &bytes);
// A PNG's bytes decoded within max_side, a row at a time (every row read, one row held).
[[nodiscard]] result<rgba_image> decode_png_within(std::string_view bytes, std::uint32_t max_side);
[[nodiscard]] result<rgba_image> decode_jpeg(const std::string &bytes);
[[nodiscard]] result<rgba_image> decode_webp(const std::string &bytes);
[[nodiscard]] result<rgba_image> decode_bmp(const std::string &bytes);

} // namespace meme::media
