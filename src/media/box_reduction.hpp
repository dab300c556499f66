#pragma once

#include "media/picture.hpp"

#include <cstdint>
#include <vector>

namespace meme::media {

// Area averaging of a picture that arrives in rows, in any order and in any pixel spacing (the
// passes of an interlaced PNG, the bottom-up rows of a BMP): only the output's sums are kept, so
// the memory is the output's and never the picture's. Output cell (ox, oy) takes the source
// columns [⌊ox·w/ow⌋, ⌊(ox+1)·w/ow⌋) and the rows alike; colour is weighted by alpha, so
// transparent pixels lend none.
class box_reduction {
public:
  box_reduction(std::uint32_t width, std::uint32_t height, picture_size out);

  // `count` RGBA pixels of source row `y`, the first at column `x`, one every `step` columns.
  void add(std::uint32_t y, const std::uint8_t *rgba, std::uint32_t x, std::uint32_t step,
           std::uint32_t count);
  void add_row(std::uint32_t y, const std::uint8_t *rgba) { add(y, rgba, 0, 1, m_width); }

  // The averages, once every source pixel was added once.
  [[nodiscard]] rgba_image result() const;

private:
  [[nodiscard]] std::uint32_t column_of(std::uint32_t x) const;
  [[nodiscard]] std::uint32_t row_of(std::uint32_t y) const;

  std::uint32_t m_width, m_height;
  picture_size m_out;
  std::vector<std::uint32_t> m_column_start; // out.width + 1 entries
  std::vector<std::uint64_t> m_sums;         // a·r, a·g, a·b, a per output pixel
};

} // namespace meme::media
