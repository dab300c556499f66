/*
 * Gets a single still out of a picture file that may be animated. The file's extension picks the
 * path: a GIF is decoded here, an animated WebP is cut down to its first frame's chunks, and other
 * pictures go to the general decoder. The GIF path walks the blocks up to the first image, then
 * decodes its LZW codes into palette indices, turns each full row into RGBA and feeds it to a
 * box_reduction. That reduction needs every screen row exactly once, which the add_row lambda and
 * the closing loop ensure together.
 */
#include "media/first_frame.hpp"

#include "core/file_name.hpp"
#include "media/box_reduction.hpp"

#include <array>
#include <vector>

namespace meme::media {

namespace {

// Little-endian. The caller must have checked that both bytes exist; the casts keep bytes from
// 0x80 up from turning negative.
std::uint32_t u16_at(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
  return u16_at(b, at) | u16_at(b, at + 2) << 16;
}

// The codes of a GIF's image data: LSB-first bit fields across its length-prefixed sub-blocks.
class gif_code_reader {
public:
  // `at` is the position of the first sub-block's length byte.
  gif_code_reader(std::string_view bytes, std::size_t at) : m_bytes(bytes), m_at(at) {}

  // The next code of `bits` bits; false when the data ends first.
  bool next(int bits, std::uint32_t &code) {
    // Fewer than 12 bits are held when a byte is added, so the buffer never needs more than 19 of
    // its 32 bits. A code may span two sub-blocks, because the held bits outlive the block they
    // came from.
    while (m_held < bits) {
      if (m_block_left == 0) {
        // A length of 0 ends the image data.
        if (m_at >= m_bytes.size() || m_bytes[m_at] == 0)
          return false;
        m_block_left = static_cast<unsigned char>(m_bytes[m_at++]);
      }
      if (m_at >= m_bytes.size())
        return false;
      m_buffer |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_at++])) << m_held;
      m_held += 8;
      --m_block_left;
    }
    code = m_buffer & ((1u << bits) - 1);
    m_buffer >>= bits;
    m_held -= bits;
    return true;
  }

private:
  std::string_view m_bytes;
  std::size_t m_at;
  std::size_t m_block_left = 0;
  std::uint32_t m_buffer = 0;
  int m_held = 0;
};

// The row of the frame that the n-th decoded row is, in an interlaced frame's four passes.
std::uint32_t interlaced_row(std::uint32_t n, std::uint32_t height) {
  // Ten rows split into passes of 2, 1, 2 and 5 rows. Decoded row 4 skips the first two passes,
  // leaving n = 1 in the third, so it is row 2 + 1·4 = 6.
  constexpr std::uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const std::uint32_t rows =
        height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
    if (n < rows)
      return start[pass] + n * step[pass];
    n -= rows;
  }
  return height; // past the end
}

result<rgba_image> decode_gif(std::string_view b, std::uint32_t max_side) {
  if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a"))
    return fail("Not a GIF file");
  std::uint32_t screen_width = u16_at(b, 6), screen_height = u16_at(b, 8);
  std::size_t at = 13;
  std::string_view global_table;
  if (b[10] & 0x80) {
    // Three bytes for each of 2^(n+1) colours: the low bits 7 give 3 << 8 = 768 bytes.
    const std::size_t size = 3u << ((b[10] & 7) + 1);
    if (at + size > b.size())
      return fail("The file ends before the GIF data does");
    global_table = b.substr(at, size);
    at += size;
  }
  int transparent = -1;
  const auto skip_sub_blocks = [&]() {
    // Hops from length byte to length byte, then over the closing 0. If a length leads past the
    // end, or the 0 is absent, `at` ends beyond the data and the result is false.
    while (at < b.size() && b[at] != 0)
      at += 1 + static_cast<unsigned char>(b[at]);
    ++at;
    return at <= b.size();
  };
  while (true) {
    if (at >= b.size())
      return fail("The file ends before the GIF data does");
    const auto kind = static_cast<unsigned char>(b[at++]);
    if (kind == 0x3b)
      return fail("The GIF holds no image");
    if (kind == 0x21) {
      if (at >= b.size())
        return fail("The file ends before the GIF data does");
      const auto label = static_cast<unsigned char>(b[at++]);
      // A graphic control block names the transparent index for the image that follows. It is only
      // peeked at here; skip_sub_blocks moves past it. A later block replaces an earlier one.
      if (label == 0xf9 && at + 5 < b.size() && b[at] == 4)
        transparent = (b[at + 1] & 1) ? static_cast<unsigned char>(b[at + 4]) : -1;
      if (!skip_sub_blocks())
        return fail("The file ends before the GIF data does");
      continue;
    }
    if (kind != 0x2c)
      return fail("The GIF data is damaged");
    break;
  }

  // The first image: its place on the screen, its colours, then its codes.
  if (at + 9 > b.size())
    return fail("The file ends before the GIF data does");
  const std::uint32_t left = u16_at(b, at), top = u16_at(b, at + 2);
  const std::uint32_t width = u16_at(b, at + 4), height = u16_at(b, at + 6);
  const auto flags = static_cast<unsigned char>(b[at + 8]);
  at += 9;
  std::string_view table = global_table;
  if (flags & 0x80) {
    const std::size_t size = 3u << ((flags & 7) + 1);
    if (at + size > b.size())
      return fail("The file ends before the GIF data does");
    table = b.substr(at, size);
    at += size;
  }
  // A screen without a size takes the extent of the image, its offset included.
  if (screen_width == 0 || screen_height == 0)
    screen_width = left + width, screen_height = top + height;
  // Both sizes are checked before anything is allocated from them. A width above zero is also what
  // lets `column` reach the end of a row.
  if (auto fits = check_pixel_count(width, height); !fits)
    return fail(std::move(fits).error());
  if (auto fits = check_pixel_count(screen_width, screen_height); !fits)
    return fail(std::move(fits).error());
  if (at >= b.size())
    return fail("The file ends before the GIF data does");
  // The limit of 11 keeps the first code width, one bit more, within the 12 bits that the tables
  // hold.
  const int min_bits = static_cast<unsigned char>(b[at++]);
  if (min_bits < 2 || min_bits > 11)
    return fail("The GIF image data is damaged");

  box_reduction reduction(screen_width, screen_height,
                          fit_within(screen_width, screen_height, max_side));
  // A row added twice would count twice in the sums, so each screen row is marked once it has gone
  // in.
  std::vector<bool> added(screen_height, false);
  std::vector<std::uint8_t> row(std::size_t{screen_width} * 4, 0);
  std::vector<std::uint8_t> indices(width);
  const auto add_row = [&](std::uint32_t y) {
    if (y < screen_height && !added[y]) {
      reduction.add_row(y, row.data());
      added[y] = true;
    }
  };
  const auto emit_row = [&](std::uint32_t n) {
    // The row buffer is as wide as the screen: pixels beside the frame stay transparent, and those
    // beyond the screen's right edge are dropped.
    const std::uint32_t y = top + ((flags & 0x40) ? interlaced_row(n, height) : n);
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    for (std::uint32_t x = 0; x < width && left + x < screen_width; ++x) {
      const std::uint8_t index = indices[x];
      std::uint8_t *px = &row[std::size_t{left + x} * 4];
      // With no transparent index the value is -1, which no 8-bit index equals.
      if (index == transparent)
        continue;
      if (std::size_t{index} * 3 + 2 < table.size()) {
        px[0] = static_cast<std::uint8_t>(table[index * 3]);
        px[1] = static_cast<std::uint8_t>(table[index * 3 + 1]);
        px[2] = static_cast<std::uint8_t>(table[index * 3 + 2]);
      } else {
        px[0] = px[1] = px[2] = index; // no colour table: grey
      }
      px[3] = 255;
    }
    add_row(y);
  };

  // LZW with codes of up to 12 bits: a code stands for its prefix's string plus one byte.
  std::array<std::uint16_t, 4096> prefix{};
  std::array<std::uint8_t, 4096> suffix{};
  std::vector<std::uint8_t> stack;
  stack.reserve(4096);
  const std::uint32_t clear = 1u << min_bits, end = clear + 1;
  for (std::uint32_t i = 0; i < clear; ++i)
    suffix[i] = static_cast<std::uint8_t>(i);
  std::uint32_t next = clear + 2;
  int bits = min_bits + 1;
  // -1 means that there is no previous code, at the start and after a clear code; the next code
  // must then be a literal.
  std::int32_t old = -1;
  std::uint8_t first = 0;
  std::uint32_t column = 0, rows_done = 0;
  gif_code_reader codes(b, at);
  std::uint32_t code = 0;
  bool damaged = false;
  while (rows_done < height && codes.next(bits, code)) {
    if (code == clear) {
      next = clear + 2, bits = min_bits + 1, old = -1;
      continue;
    }
    if (code == end)
      break;
    const std::uint32_t in = code;
    stack.clear();
    if (old < 0) {
      if (code >= clear) {
        damaged = true;
        break;
      }
      stack.push_back(static_cast<std::uint8_t>(code));
      first = static_cast<std::uint8_t>(code);
    } else {
      if (code > next || (code == next && next >= 4096)) {
        damaged = true;
        break;
      }
      // The code about to be defined can already be used: it is the previous string plus that
      // string's own first byte. With min_bits 2, the codes 1 and then 6 give 1, followed by 1 1.
      if (code == next) {
        stack.push_back(first);
        code = static_cast<std::uint32_t>(old);
      }
      // Walks the string from its last byte to its first, hence the reversed copy below. A prefix
      // is always a smaller code than its entry, so the walk ends.
      while (code >= clear) {
        stack.push_back(suffix[code]);
        code = prefix[code];
      }
      first = static_cast<std::uint8_t>(code);
      stack.push_back(first);
      // A full table takes no more entries, and codes stay 12 bits wide until a clear code.
      if (next < 4096) {
        prefix[next] = static_cast<std::uint16_t>(old);
        suffix[next] = first;
        ++next;
        // Codes widen as soon as the next entry needs another bit: from 3 bits to 4 when next
        // reaches 8.
        if (next == (1u << bits) && bits < 12)
          ++bits;
      }
    }
    old = static_cast<std::int32_t>(in);
    for (auto it = stack.rbegin(); it != stack.rend() && rows_done < height; ++it) {
      indices[column++] = *it;
      if (column == width) {
        emit_row(rows_done++);
        column = 0;
      }
    }
  }
  // Damage counts as failure only if no pixel came out before it; otherwise the finished rows are
  // kept.
  if (rows_done == 0 && column == 0)
    return fail(damaged ? "The GIF image data is damaged" : "The GIF holds no image data");
  // Rows the data did not reach stay transparent, as browsers show a GIF cut short.
  std::fill(row.begin(), row.end(), std::uint8_t{0});
  for (std::uint32_t y = 0; y < screen_height; ++y)
    add_row(y);
  return reduction.result();
}

// An animated WebP's first frame: the image chunks of its first ANMF, which libwebp decodes as
// it decodes a still.
result<rgba_image> decode_webp_first_frame(const std::string &bytes, const std::string &path,
                                           std::uint32_t max_side) {
  const std::string_view b = bytes;
  // The first chunk's data starts at byte 20, and bit 0x02 of its flags marks an animation.
  const bool animated = b.size() >= 21 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP" &&
                        b.substr(12, 4) == "VP8X" && (b[20] & 0x02) != 0;
  if (!animated)
    return decode_bytes_within(path, bytes, max_side);
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    // Held in 64 bits, so that adding the offset to a huge chunk size cannot wrap past the check.
    const std::uint64_t size = u32_at(b, at + 4);
    if (at + 8 + size > b.size())
      break;
    // The first 16 bytes of the chunk describe the frame's place, size and timing; the image
    // chunks follow them.
    if (b.substr(at, 4) == "ANMF" && size > 16)
      return decode_bytes_within(path, std::string(b.substr(at + 8 + 16, size - 16)), max_side);
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return fail("The animated WebP holds no frame");
}

} // namespace

result<rgba_image> decode_gif_first_frame(std::string_view bytes, std::uint32_t max_side) {
  if (max_side == 0)
    return fail("A picture cannot be made to fit in no pixels");
  return decode_gif(bytes, max_side);
}

result<rgba_image> decode_first_frame_within(const std::string &path, regular_file &file,
                                             std::uint32_t max_side) {
  const std::string extension = path_extension_lower(path);
  // The extension alone decides: a GIF under another name goes to the general decoder.
  if (extension != "gif" && extension != "webp")
    return decode_picture_within(path, file, max_side);
  auto bytes = file.read_all();
  if (!bytes)
    return fail(bytes.error());
  if (extension == "gif")
    return decode_gif_first_frame(bytes.value(), max_side);
  return decode_webp_first_frame(bytes.value(), path, max_side);
}

} // namespace meme::media
