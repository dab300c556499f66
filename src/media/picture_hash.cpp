#include "media/picture_hash.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace meme::media {

namespace {

// The run [first, last) of source pixels that cell `i` of `cells` covers: at least one pixel,
// so a picture smaller than the grid repeats its pixels.
std::pair<std::uint32_t, std::uint32_t> span_of(std::uint32_t i, std::uint32_t cells,
                                                std::uint32_t size) {
  const auto first = static_cast<std::uint32_t>(std::uint64_t{i} * size / cells);
  const auto last = static_cast<std::uint32_t>(std::uint64_t{i + 1} * size / cells);
  return {std::min(first, size - 1), std::min(std::max(last, first + 1), size)};
}

bool is_whole(const rgba_image &image) {
  return image.width != 0 && image.height != 0 &&
         image.pixels.size() >= std::size_t{image.width} * image.height * 4;
}

// Calls f(cell index, sums of red, green, blue over white in 1/255 of a level, pixel count) for
// each cell of a columns x rows grid over the picture.
template <typename F>
void for_each_cell(const rgba_image &image, std::uint32_t columns, std::uint32_t rows, F &&f) {
  for (std::uint32_t cy = 0; cy < rows; ++cy) {
    const auto [y0, y1] = span_of(cy, rows, image.height);
    for (std::uint32_t cx = 0; cx < columns; ++cx) {
      const auto [x0, x1] = span_of(cx, columns, image.width);
      std::uint64_t sum[3] = {0, 0, 0}, count = 0;
      for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t *px = &image.pixels[(std::size_t{y} * image.width + x0) * 4];
        for (std::uint32_t x = x0; x < x1; ++x, px += 4) {
          const unsigned a = px[3];
          for (int c = 0; c < 3; ++c)
            sum[c] += px[c] * a + 255u * (255u - a);
          ++count;
        }
      }
      f(cy * columns + cx, sum, count);
    }
  }
}

constexpr std::uint32_t hash_columns = 9;
constexpr std::uint32_t hash_rows = 8;
constexpr int least_contrast = 8; // levels
constexpr int least_step = 2;     // levels

} // namespace

std::optional<std::uint64_t> difference_hash(const rgba_image &image) {
  if (!is_whole(image))
    return std::nullopt;
  std::array<int, hash_columns * hash_rows> grey{}; // levels times 255
  for_each_cell(image, hash_columns, hash_rows,
                [&](std::uint32_t i, const std::uint64_t *sum, std::uint64_t count) {
                  // 77 + 150 + 29 = 256
                  grey[i] =
                      static_cast<int>((77 * sum[0] + 150 * sum[1] + 29 * sum[2]) / 256 / count);
                });
  const auto [lowest, highest] = std::minmax_element(grey.begin(), grey.end());
  if (*highest - *lowest < least_contrast * 255)
    return std::nullopt;
  std::uint64_t hash = 0;
  for (std::uint32_t cy = 0; cy < hash_rows; ++cy)
    for (std::uint32_t cx = 0; cx + 1 < hash_columns; ++cx)
      if (grey[cy * hash_columns + cx] - grey[cy * hash_columns + cx + 1] > least_step * 255)
        hash |= std::uint64_t{1} << (cy * 8 + cx);
  return hash;
}

miniature colour_miniature(const rgba_image &image) {
  miniature cells{};
  if (!is_whole(image))
    return cells;
  const auto side = static_cast<std::uint32_t>(miniature_side);
  for_each_cell(image, side, side,
                [&](std::uint32_t i, const std::uint64_t *sum, std::uint64_t count) {
                  for (int c = 0; c < 3; ++c)
                    cells[i * 3 + c] = static_cast<std::uint8_t>(sum[c] / 255 / count);
                });
  return cells;
}

detail grey_detail(const rgba_image &image) {
  detail made;
  if (!is_whole(image))
    return made;
  made.width = image.width;
  made.height = image.height;
  auto &cells = made.cells;
  const std::size_t width = image.width, height = image.height, side = detail_side;
  // Grey over white first, then the rows' cells with the pixels each cell covers in part
  // weighed by that part, then the same down the columns.
  std::vector<float> grey(width * height);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const std::uint8_t *px = &image.pixels[i * 4];
    const float a = px[3] / 255.0f;
    grey[i] = (0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2]) * a + 255.0f * (1.0f - a);
  }
  const auto spread = [](std::size_t cells_count, std::size_t pixels, auto &&add) {
    const double per_cell = double(pixels) / double(cells_count);
    for (std::size_t cell = 0; cell < cells_count; ++cell) {
      const double from = cell * per_cell, to = (cell + 1) * per_cell;
      for (auto p = static_cast<std::size_t>(from); p < pixels && double(p) < to; ++p) {
        const double part = std::min<double>(double(p) + 1, to) - std::max<double>(double(p), from);
        add(cell, p, static_cast<float>(part / per_cell));
      }
    }
  };
  std::vector<float> rows(side * height, 0.0f); // per source row, the detail's columns
  for (std::size_t y = 0; y < height; ++y)
    spread(side, width, [&](std::size_t cell, std::size_t x, float part) {
      rows[y * side + cell] += grey[y * width + x] * part;
    });
  std::vector<float> sums(side * side, 0.0f);
  spread(side, height, [&](std::size_t cell, std::size_t y, float part) {
    for (std::size_t column = 0; column < side; ++column)
      sums[cell * side + column] += rows[y * side + column] * part;
  });
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = static_cast<std::uint8_t>(std::clamp(sums[i] + 0.5f, 0.0f, 255.0f));
  return made;
}

bool details_alike(const detail &first, const detail &second) {
  const auto &a = first.cells, &b = second.cells;
  // Under 100 pixels a word is a few pixels high and its strokes are averaged into the cells:
  // what differs is faint, so less may differ.
  const bool small = std::min({first.width, first.height, second.width, second.height}) < 100;
  constexpr std::size_t square = 4, side = detail_side, table_side = side + 1;
  const int leeway = small ? 14 : 16, most = (small ? 6 : 13) * int{square * square};
  std::array<int, side * side> excess{};
  int total = 0;
  for (std::size_t i = 0; i < excess.size(); ++i) {
    excess[i] = std::max(0, std::abs(a[i] - b[i]) - leeway);
    total += excess[i];
  }
  if (total <= most)
    return true; // no square holds more than all of them
  // The squares on a grid of 4 first: most pairs of other stickers fail there.
  for (std::size_t y = 0; y < side; y += square)
    for (std::size_t x = 0; x < side; x += square) {
      int sum = 0;
      for (std::size_t dy = 0; dy < square; ++dy)
        for (std::size_t dx = 0; dx < square; ++dx)
          sum += excess[(y + dy) * side + x + dx];
      if (sum > most)
        return false;
    }
  // Then every square, from a summed-area table: each square's sum in four reads.
  std::array<int, table_side * table_side> table{};
  for (std::size_t y = 0; y < side; ++y)
    for (std::size_t x = 0; x < side; ++x)
      table[(y + 1) * table_side + x + 1] = excess[y * side + x] + table[y * table_side + x + 1] +
                                            table[(y + 1) * table_side + x] -
                                            table[y * table_side + x];
  for (std::size_t y = square; y <= side; ++y)
    for (std::size_t x = square; x <= side; ++x)
      if (table[y * table_side + x] - table[(y - square) * table_side + x] -
              table[y * table_side + x - square] + table[(y - square) * table_side + x - square] >
          most)
        return false;
  return true;
}

bool miniatures_alike(const miniature &a, const miniature &b) {
  int differing = 0;
  for (std::size_t i = 0; i < a.size(); i += 3) {
    const bool differs = std::abs(a[i] - b[i]) > 40 || std::abs(a[i + 1] - b[i + 1]) > 40 ||
                         std::abs(a[i + 2] - b[i + 2]) > 40;
    if (differs && ++differing > 5)
      return false;
  }
  return true;
}

} // namespace meme::media
