// A BMP reader of our own: the formats that image programs write (palette, 16, 24 and 32 bits,
// with or without bit masks, rows from the bottom or the top), without RLE compression.
#include "media/bmp.hpp"

#include "media/box_reduction.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace meme::media {

namespace {

std::uint32_t u16_at(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
  return u16_at(b, at) | u16_at(b, at + 2) << 16;
}

// One channel of a pixel under a bit mask, scaled to 8 bits.
struct channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;

  explicit channel(std::uint32_t m) : mask(m) {
    if (m == 0)
      return;
    shift = std::countr_zero(m);
    max = (m >> shift);
    // a mask with holes is read as its lowest run of bits
    max = (max == 0xffffffffu) ? max : (std::uint32_t{1} << std::countr_one(max)) - 1;
  }

  std::uint8_t operator()(std::uint32_t pixel, std::uint8_t absent) const {
    if (mask == 0 || max == 0)
      return absent;
    const std::uint64_t value = (pixel >> shift) & max;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

enum : std::uint32_t { bi_rgb = 0, bi_bitfields = 3, bi_alphabitfields = 6 };

} // namespace

result<rgba_image> decode_bmp_from(picture_stream &input, std::uint32_t max_side) {
  // The headers, masks and palette, read as far as each part needs.
  std::string head;
  auto want = [&](std::uint64_t size) {
    if (head.size() < size) {
      const std::size_t had = head.size();
      head.resize(static_cast<std::size_t>(size));
      head.resize(had + input.read_some(head.data() + had, head.size() - had));
    }
    return head.size() >= size;
  };
  auto ended = [&](const char *what) {
    return fail(input.error().empty() ? std::string(what) : input.error());
  };
  if (!want(26) || head[0] != 'B' || head[1] != 'M')
    return ended("Not a BMP file");
  const std::uint32_t data_offset = u32_at(head, 10);
  const std::uint32_t header_size = u32_at(head, 14);
  if (header_size != 12 && (header_size < 40 || header_size > 124 + 4096))
    return fail("Unsupported BMP header");
  if (!want(14 + std::uint64_t{header_size}))
    return ended("The file ends before the BMP header does");

  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = bi_rgb, colors_used = 0;
  std::size_t palette_entry = 4;
  if (header_size == 12) {
    width = u16_at(head, 18);
    height = u16_at(head, 20);
    bits = u16_at(head, 24);
    palette_entry = 3;
  } else {
    width = static_cast<std::int32_t>(u32_at(head, 18));
    height = static_cast<std::int32_t>(u32_at(head, 22));
    bits = u16_at(head, 28);
    compression = u32_at(head, 30);
    colors_used = u32_at(head, 46);
  }
  const bool top_down = height < 0;
  if (top_down)
    height = -height;
  if (width <= 0 || height <= 0)
    return fail("The image has no pixels");
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > max_pixels)
    return fail("The image is too large");
  if (compression != bi_rgb && compression != bi_bitfields && compression != bi_alphabitfields)
    return fail("Unsupported BMP compression");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return fail("Unsupported BMP bit depth " + std::to_string(bits));
  if (compression != bi_rgb && bits != 16 && bits != 32)
    return fail("Unsupported BMP bit masks");

  // Bit masks: in the header from version 2 on, else right after a 40-byte header.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (bits == 16) {
    masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
  } else if (bits == 32) {
    masks[0] = 0x00ff0000, masks[1] = 0x0000ff00, masks[2] = 0x000000ff;
  }
  std::size_t palette_at = 14 + std::size_t{header_size};
  if (compression != bi_rgb) {
    const std::size_t count = compression == bi_alphabitfields || header_size >= 56 ? 4 : 3;
    const std::size_t at = 54;
    if (header_size == 40)
      palette_at += count * 4;
    if (!want(std::max(palette_at, at + count * 4)))
      return ended("The file ends before the BMP bit masks do");
    for (std::size_t i = 0; i < count; ++i)
      masks[i] = u32_at(head, at + i * 4);
  }
  const channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);

  std::vector<std::uint8_t> palette; // RGBA entries
  if (bits <= 8) {
    std::uint64_t count = colors_used == 0 ? (std::uint64_t{1} << bits) : colors_used;
    if (count > 256)
      return fail("Invalid BMP palette");
    if (!want(palette_at + count * palette_entry))
      return ended("The file ends before the BMP palette does");
    palette.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = palette_at + i * palette_entry;
      palette[i * 4] = static_cast<std::uint8_t>(head[at + 2]);
      palette[i * 4 + 1] = static_cast<std::uint8_t>(head[at + 1]);
      palette[i * 4 + 2] = static_cast<std::uint8_t>(head[at]);
      palette[i * 4 + 3] = 255;
    }
  }

  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // The pixel data may begin inside what was read for the headers: that part is used first.
  std::string_view early;
  if (data_offset < head.size())
    early = std::string_view(head).substr(data_offset);
  else if (!input.skip(data_offset - head.size()))
    return ended("The file ends before the BMP pixel data does");
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(stride));
  auto next_row = [&] {
    const std::size_t from_head = std::min(early.size(), raw.size());
    if (from_head != 0)
      std::memcpy(raw.data(), early.data(), from_head);
    early.remove_prefix(from_head);
    return input.read(raw.data() + from_head, raw.size() - from_head);
  };

  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  const picture_size size = max_side == 0 ? picture_size{w, h} : fit_within(w, h, max_side);
  const bool reduced = size != picture_size{w, h};
  rgba_image image;
  std::optional<box_reduction> reduction;
  std::vector<std::uint8_t> converted;
  if (reduced) {
    reduction.emplace(w, h, size);
    converted.resize(std::size_t{w} * 4);
  } else {
    image.width = w;
    image.height = h;
    image.pixels.resize(std::size_t{w} * h * 4);
  }
  for (std::uint32_t i = 0; i < h; ++i) {
    if (!next_row())
      return ended("The file ends before the BMP pixel data does");
    const std::uint32_t y = top_down ? i : h - 1 - i;
    const std::uint8_t *row = raw.data();
    std::uint8_t *out = reduced ? converted.data() : image.pixels.data() + std::size_t{y} * w * 4;
    for (std::uint32_t x = 0; x < w; ++x, out += 4) {
      if (bits <= 8) {
        const std::size_t bit = std::size_t{x} * bits;
        const std::uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index * 4 >= palette.size())
          return fail("Invalid BMP palette index");
        std::memcpy(out, palette.data() + index * 4, 4);
      } else if (bits == 24) {
        const std::uint8_t *px = row + std::size_t{x} * 3;
        out[0] = px[2], out[1] = px[1], out[2] = px[0], out[3] = 255;
      } else {
        const std::uint8_t *px = row + std::size_t{x} * (bits / 8);
        const std::uint32_t value = bits == 16
                                        ? (px[0] | std::uint32_t{px[1]} << 8)
                                        : (px[0] | std::uint32_t{px[1]} << 8 |
                                           std::uint32_t{px[2]} << 16 | std::uint32_t{px[3]} << 24);
        out[0] = red(value, 0), out[1] = green(value, 0), out[2] = blue(value, 0);
        out[3] = alpha(value, 255);
      }
    }
    if (reduced)
      reduction->add_row(y, converted.data());
  }
  return reduced ? reduction->result() : std::move(image);
}

result<rgba_image> decode_bmp(const std::string &bytes) {
  picture_stream input(bytes);
  return decode_bmp_from(input, 0);
}

} // namespace meme::media
