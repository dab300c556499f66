/*
 * Builds a GIF in memory as a string of bytes from RGBA pictures. Each pixel becomes the index of
 * its nearest palette colour, the index is sent as one 9-bit code, and the packed codes are cut
 * into length-prefixed blocks behind the frame's headers. Runs of pixels are not matched against
 * the LZW table, so the data is hardly compressed.
 */
#pragma once

// GIF files written by the tests: one palette of a 6x6x6 colour cube and 40 greys, each pixel
// its nearest colour, 9-bit LZW codes with a clear code before the table would need 10 bits.

#include "media/picture.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace meme::testing_support {

// The palette's colour of index i.
inline void gif_palette_colour(int i, std::uint8_t rgb[3]) {
  // Index 123 gives (153, 102, 153): 123 / 36 = 3, 123 / 6 % 6 = 2 and 123 % 6 = 3, times 51. The
  // greys run from 0 at index 216 to 255 at index 255.
  if (i < 216) {
    rgb[0] = static_cast<std::uint8_t>(i / 36 * 51),
    rgb[1] = static_cast<std::uint8_t>(i / 6 % 6 * 51);
    rgb[2] = static_cast<std::uint8_t>(i % 6 * 51);
  } else {
    rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint8_t>((i - 216) * 255 / 39);
  }
}

// Alpha is ignored. The strict comparison keeps the lowest index on a tie, so black gives 0 and
// not the grey 216.
inline std::uint8_t gif_nearest(const std::uint8_t *px) {
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    std::uint8_t c[3];
    gif_palette_colour(i, c);
    const int d = (px[0] - c[0]) * (px[0] - c[0]) + (px[1] - c[1]) * (px[1] - c[1]) +
                  (px[2] - c[2]) * (px[2] - c[2]);
    if (d < best_distance)
      best = i, best_distance = d;
  }
  return static_cast<std::uint8_t>(best);
}

// The frames, each the screen's size. `interlaced` writes the first frame's rows in the four
// passes; `transparent`, when 0 to 255, is the index shown as transparent.
inline std::string gif_file(std::initializer_list<const media::rgba_image *> frames,
                            bool interlaced = false, int transparent = -1) {
  auto u16 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)};
  };
  const media::rgba_image &first = **frames.begin();
  std::string out = "GIF89a" + u16(first.width) + u16(first.height) + "\xf7" + '\0' + '\0';
  for (int i = 0; i < 256; ++i) {
    std::uint8_t c[3];
    gif_palette_colour(i, c);
    out.append(reinterpret_cast<const char *>(c), 3);
  }
  out += std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16) + u16(0) + '\0';
  bool first_frame = true;
  for (const media::rgba_image *frame : frames) {
    const bool passes = interlaced && first_frame;
    first_frame = false;
    const char flags = transparent >= 0 ? '\x05' : '\x04';
    out += std::string("\x21\xf9\x04", 3) + flags + u16(50) +
           static_cast<char>(std::max(transparent, 0)) + '\0';
    out +=
        ',' + u16(0) + u16(0) + u16(frame->width) + u16(frame->height) + (passes ? '\x40' : '\0');
    out += '\x08';
    std::string data;
    std::uint32_t buffer = 0;
    int held = 0, since_clear = 0;
    // Codes fill the bytes from the lowest bit up. At most 7 bits are left waiting, so the buffer
    // holds no more than 7 + 9 = 16.
    auto put = [&](std::uint32_t code) {
      buffer |= code << held;
      held += 9;
      while (held >= 8) {
        data += static_cast<char>(buffer & 0xff);
        buffer >>= 8;
        held -= 8;
      }
    };
    put(256);
    auto put_row = [&](std::uint32_t y) {
      for (std::uint32_t x = 0; x < frame->width; ++x) {
        // A decoder adds an entry for each code after the first since the clear, starting at 258.
        // After 250 codes its next free entry is 258 + 249 = 507, still under 512.
        if (since_clear == 250) {
          put(256);
          since_clear = 0;
        }
        put(gif_nearest(&frame->pixels[(std::size_t{y} * frame->width + x) * 4]));
        ++since_clear;
      }
    };
    if (passes) {
      constexpr std::uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (std::uint32_t y = start[pass]; y < frame->height; y += step[pass])
          put_row(y);
    } else {
      for (std::uint32_t y = 0; y < frame->height; ++y)
        put_row(y);
    }
    put(257);
    if (held > 0)
      data += static_cast<char>(buffer & 0xff);
    // A block's length is a single byte: 600 bytes go out as 255, 255 and 90. The zero after the
    // loop ends the list.
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - at);
      out += static_cast<char>(n);
      out += data.substr(at, n);
    }
    out += '\0';
  }
  return out + ';';
}

} // namespace meme::testing_support
