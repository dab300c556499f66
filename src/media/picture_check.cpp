#include "media/picture_check.hpp"

#include "media/bmp.hpp"
#include "media/picture.hpp"
#include "media/picture_stream.hpp"

#include <turbojpeg.h>
#include <webp/decode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace meme::media {

namespace {

// --- JPEG: the header as the decoder reads it, and every segment and scan to the end marker ---

// Where the marker after `at` starts: past the entropy-coded data of a scan, whose 0xFF bytes
// are stuffed (0xFF 0x00) or restart markers; npos when the data runs to the end.
std::size_t after_scan(std::string_view b, std::size_t at) {
  while (true) {
    const std::size_t ff = b.find('\xff', at);
    if (ff == std::string_view::npos || ff + 1 >= b.size())
      return std::string_view::npos;
    const auto next = static_cast<unsigned char>(b[ff + 1]);
    if (next == 0x00 || (next >= 0xd0 && next <= 0xd7) || next == 0xff) {
      at = ff + 1;
      continue;
    }
    return ff;
  }
}

// The stream walked from its start to its end marker: every segment within the bytes, a frame
// before the first scan, each scan's data ending in a marker. Stray bytes between segments are
// passed over, as the decoder passes over them. Decoding the pixels of a large photo costs ten
// times writing it; a whole stream whose header decodes is what a paste must be.
result<void> walk_jpeg(std::string_view b) {
  const auto premature = [] { return fail("Premature end of JPEG file"); };
  std::size_t at = 2; // past SOI
  bool framed = false, scanned = false;
  while (true) {
    if (at >= b.size())
      return premature();
    if (b[at] != '\xff') {
      at = b.find('\xff', at);
      if (at == std::string_view::npos)
        return premature();
    }
    while (at + 1 < b.size() && b[at + 1] == '\xff')
      ++at; // fill bytes
    if (at + 1 >= b.size())
      return premature();
    const auto marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xd9) {
      if (!scanned)
        return fail("JPEG datastream contains no image");
      return {};
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      at += 2;
      continue;
    }
    if (at + 4 > b.size())
      return premature();
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
                               static_cast<unsigned char>(b[at + 3]);
    if (length < 2 || at + 2 + length > b.size())
      return premature();
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
      framed = true;
    at += 2 + length;
    if (marker == 0xda) {
      if (!framed)
        return fail("Improper call to JPEG library: a scan before the frame");
      scanned = true;
      at = after_scan(b, at);
      if (at == std::string_view::npos)
        return premature();
    }
  }
}

result<void> check_jpeg(std::string_view bytes) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), &tjDestroy);
  if (!tj)
    return fail("The JPEG decoder could not be started");
  auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colorspace) != 0)
    return fail(tjGetErrorStr2(tj.get()));
  if (width <= 0 || height <= 0)
    return fail("The image has no pixels");
  if (auto fits =
          check_pixel_count(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
      !fits)
    return fits;
  return walk_jpeg(bytes);
}

// --- WebP ---

std::uint32_t u32_le(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// An animation's chunks, each within the file, at least one frame among them.
result<void> check_webp_chunks(std::string_view bytes) {
  const std::uint64_t riff_end = std::uint64_t{u32_le(bytes, 4)} + 8;
  if (riff_end > bytes.size())
    return fail("The WebP data is incomplete");
  bool frame = false;
  for (std::uint64_t at = 12; at < riff_end;) {
    if (riff_end - at < 8)
      return fail("The WebP data is incomplete");
    const std::string_view fourcc = bytes.substr(at, 4);
    const std::uint64_t size = u32_le(bytes, at + 4);
    if (at + 8 + size > riff_end)
      return fail("The WebP data is incomplete");
    frame = frame || fourcc == "ANMF";
    at += 8 + size + (size & 1);
  }
  if (!frame)
    return fail("The animated WebP has no frames");
  return {};
}

result<void> check_webp(std::string_view bytes) {
  auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config))
    return fail("The WebP decoder could not be started");
  const VP8StatusCode status = WebPGetFeatures(data, bytes.size(), &config.input);
  if (status != VP8_STATUS_OK)
    return fail(status == VP8_STATUS_NOT_ENOUGH_DATA ? "The WebP data is incomplete"
                                                     : "Not a WebP file");
  if (auto fits = check_pixel_count(static_cast<std::uint64_t>(config.input.width),
                                    static_cast<std::uint64_t>(config.input.height));
      !fits)
    return fits;
  if (config.input.has_animation)
    return check_webp_chunks(bytes);
  const picture_size small = fit_within(static_cast<std::uint32_t>(config.input.width),
                                        static_cast<std::uint32_t>(config.input.height), 64);
  config.options.use_scaling = 1;
  config.options.scaled_width = static_cast<int>(small.width);
  config.options.scaled_height = static_cast<int>(small.height);
  config.output.colorspace = MODE_RGBA;
  const VP8StatusCode decoded = WebPDecode(data, bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK)
    return fail("The WebP data could not be decoded");
  return {};
}

// --- GIF: header, colour tables and every block up to the trailer ---

result<void> check_gif(std::string_view b) {
  if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a"))
    return fail("Not a GIF file");
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(b[at]); };
  const auto table = [](std::uint8_t flags) -> std::size_t {
    return (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : 0;
  };
  // The screen's size may be zero (many writers leave it so): the frames give theirs.
  std::size_t at = 13 + table(byte(10));
  // Data sub-blocks, up to the empty one that ends them.
  const auto skip_blocks = [&]() {
    while (at < b.size()) {
      const std::size_t n = byte(at);
      at += 1 + n;
      if (n == 0)
        return at <= b.size();
    }
    return false;
  };
  int frames = 0;
  while (at < b.size()) {
    const std::uint8_t introducer = byte(at);
    if (introducer == 0x3b) // trailer
      break;
    if (introducer == 0x21) {
      at += 2;
      if (!skip_blocks())
        return fail("The file ends before the GIF data does");
    } else if (introducer == 0x2c) {
      if (b.size() - at < 11)
        return fail("The file ends before the GIF data does");
      const std::uint32_t width = byte(at + 5) | std::uint32_t{byte(at + 6)} << 8;
      const std::uint32_t height = byte(at + 7) | std::uint32_t{byte(at + 8)} << 8;
      if (width == 0 || height == 0)
        return fail("The image has no pixels");
      at += 10 + table(byte(at + 9));
      if (at >= b.size())
        return fail("The file ends before the GIF data does");
      const std::uint8_t code_size = byte(at);
      if (code_size < 2 || code_size > 11)
        return fail("The GIF image data is damaged");
      ++at;
      if (!skip_blocks())
        return fail("The file ends before the GIF data does");
      ++frames;
    } else {
      return fail("The GIF data is damaged");
    }
  }
  if (frames == 0)
    return fail("The GIF holds no image");
  return {};
}

result<void> decoded(result<rgba_image> picture) {
  if (!picture)
    return fail(std::move(picture).error());
  return {};
}

} // namespace

result<void> check_picture(std::string_view bytes, std::string_view extension) {
  // Within one pixel: every row is read and checked, and only a row is held.
  if (extension == "png")
    return decoded(decode_png_within(bytes, 1));
  if (extension == "jpg" || extension == "jpeg")
    return check_jpeg(bytes);
  if (extension == "webp")
    return check_webp(bytes);
  if (extension == "gif")
    return check_gif(bytes);
  if (extension == "bmp") {
    picture_stream input(bytes);
    return decoded(decode_bmp_from(input, 1));
  }
  return fail("The image format could not be determined");
}

} // namespace meme::media
