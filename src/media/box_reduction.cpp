/*
 * Shrinks an RGBA picture by averaging the block of source pixels behind each output pixel. The
 * constructor lays out the column spans, add folds pixels into alpha-weighted sums, and result
 * divides those sums. The divisor is the size of each cell, not a tally of what arrived, so a
 * pixel added twice or left out skews the average.
 */
#include "media/box_reduction.hpp"

namespace meme::media {

namespace {

// The first of the `size` source pixels that cell `i` of `cells` takes.
std::uint32_t span_start(std::uint32_t i, std::uint32_t cells, std::uint32_t size) {
  // The 64-bit product cannot wrap. Ten pixels over four cells start at 0, 2, 5 and 7 and end at
  // 10, so the spans meet without gap or overlap.
  return static_cast<std::uint32_t>(std::uint64_t{i} * size / cells);
}

} // namespace

box_reduction::box_reduction(std::uint32_t width, std::uint32_t height, picture_size out)
    : m_width(width), m_height(height), m_out(out), m_column_start(std::size_t{out.width} + 1),
      m_sums(std::size_t{out.width} * out.height * 4) {
  // The extra last entry equals width and closes the last cell.
  for (std::uint32_t i = 0; i <= out.width; ++i)
    m_column_start[i] = span_start(i, out.width, width);
}

// The cell whose span [⌊o·s/n⌋, ⌊(o+1)·s/n⌋) holds v: o·s < (v+1)·n ≤ (o+1)·s.
std::uint32_t box_reduction::column_of(std::uint32_t x) const {
  // Must stay the inverse of span_start, or the two paths of add would fill different cells: with
  // 10 columns over 4 cells, x = 4 gives (5·4 − 1) / 10 = 1, and cell 1 spans columns 2 to 4.
  return static_cast<std::uint32_t>(((std::uint64_t{x} + 1) * m_out.width - 1) / m_width);
}

std::uint32_t box_reduction::row_of(std::uint32_t y) const {
  return static_cast<std::uint32_t>(((std::uint64_t{y} + 1) * m_out.height - 1) / m_height);
}

void box_reduction::add(std::uint32_t y, const std::uint8_t *rgba, std::uint32_t x,
                        std::uint32_t step, std::uint32_t count) {
  if (y >= m_height || count == 0)
    return;
  std::uint64_t *row = &m_sums[std::size_t{row_of(y)} * m_out.width * 4];
  auto take = [](std::uint64_t *sum, const std::uint8_t *px) {
    const unsigned a = px[3];
    sum[0] += a * px[0];
    sum[1] += a * px[1];
    sum[2] += a * px[2];
    sum[3] += a;
  };
  if (step == 1 && x == 0 && count == m_width) {
    // A whole row: each cell's run of columns, without a division per pixel.
    for (std::uint32_t ox = 0; ox < m_out.width; ++ox) {
      std::uint64_t *sum = &row[std::size_t{ox} * 4];
      for (std::uint32_t sx = m_column_start[ox]; sx < m_column_start[ox + 1]; ++sx)
        take(sum, rgba + std::size_t{sx} * 4);
    }
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i, x += step) {
    if (x >= m_width)
      return;
    take(&row[std::size_t{column_of(x)} * 4], rgba + std::size_t{i} * 4);
  }
}

rgba_image box_reduction::result() const {
  rgba_image out;
  out.width = m_out.width;
  out.height = m_out.height;
  out.pixels.resize(std::size_t{m_out.width} * m_out.height * 4);
  for (std::uint32_t oy = 0; oy < m_out.height; ++oy) {
    const std::uint64_t rows =
        span_start(oy + 1, m_out.height, m_height) - span_start(oy, m_out.height, m_height);
    for (std::uint32_t ox = 0; ox < m_out.width; ++ox) {
      const std::size_t at = (std::size_t{oy} * m_out.width + ox) * 4;
      const std::uint64_t *sum = &m_sums[at];
      const std::uint64_t count = rows * (m_column_start[ox + 1] - m_column_start[ox]);
      const std::uint64_t alpha = sum[3];
      std::uint8_t *o = &out.pixels[at];
      for (int c = 0; c < 3; ++c)
        o[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sum[c] + alpha / 2) / alpha);
      // Adding half the divisor rounds to nearest; a cell that spans no source pixel becomes
      // transparent instead of dividing by zero.
      o[3] = count == 0 ? 0 : static_cast<std::uint8_t>((alpha + count / 2) / count);
    }
  }
  return out;
}

} // namespace meme::media
