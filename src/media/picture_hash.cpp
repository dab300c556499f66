#include "media/picture_hash.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace meme::media {

namespace {

bool is_whole(const rgba_image &image) {
  return image.width != 0 && image.height != 0 &&
         image.pixels.size() >= std::size_t{image.width} * image.height * 4;
}

// Calls add(cell, pixel, part) for each of `pixels` in a row (or a column) that cell `cell` of
// `cells` covers, with the part of the cell that pixel makes: a pixel on a cell's edge counts in
// both by the part of it each covers, so that the cells are the same fractions of a picture at
// any size it was decoded at.
template <typename F> void spread(std::size_t cells, std::size_t pixels, F &&add) {
  const double per_cell = double(pixels) / double(cells);
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const double from = double(cell) * per_cell, to = double(cell + 1) * per_cell;
    for (auto p = static_cast<std::size_t>(from); p < pixels && double(p) < to; ++p) {
      const double part = std::min<double>(double(p) + 1, to) - std::max<double>(double(p), from);
      add(cell, p, static_cast<float>(part / per_cell));
    }
  }
}

// The exact average over each cell of a columns x rows grid of `values` (`channels` floats a
// pixel, rows from the top), in the same layout.
std::vector<float> cell_averages(const std::vector<float> &values, std::size_t width,
                                 std::size_t height, std::size_t channels, std::size_t columns,
                                 std::size_t rows) {
  std::vector<float> across(columns * height * channels, 0.0f); // per source row, the columns
  for (std::size_t y = 0; y < height; ++y)
    spread(columns, width, [&](std::size_t cell, std::size_t x, float part) {
      for (std::size_t c = 0; c < channels; ++c)
        across[(y * columns + cell) * channels + c] +=
            values[(y * width + x) * channels + c] * part;
    });
  std::vector<float> cells(columns * rows * channels, 0.0f);
  spread(rows, height, [&](std::size_t cell, std::size_t y, float part) {
    for (std::size_t i = 0; i < columns * channels; ++i)
      cells[cell * columns * channels + i] += across[y * columns * channels + i] * part;
  });
  return cells;
}

// Red, green and blue of each pixel over white, in levels.
std::vector<float> over_white(const rgba_image &image) {
  std::vector<float> colours(std::size_t{image.width} * image.height * 3);
  for (std::size_t i = 0; i < colours.size() / 3; ++i) {
    const std::uint8_t *px = &image.pixels[i * 4];
    const float a = px[3] / 255.0f;
    for (int c = 0; c < 3; ++c)
      colours[i * 3 + c] = px[c] * a + 255.0f * (1.0f - a);
  }
  return colours;
}

constexpr std::uint32_t hash_columns = 9;
constexpr std::uint32_t hash_rows = 8;
constexpr int least_contrast = 8; // levels
constexpr int least_step = 2;     // levels

} // namespace

std::optional<std::uint64_t> difference_hash(const rgba_image &image) {
  if (!is_whole(image))
    return std::nullopt;
  const std::vector<float> cells = cell_averages(over_white(image), image.width, image.height, 3,
                                                 hash_columns, hash_rows);
  std::array<float, hash_columns * hash_rows> grey{}; // levels
  for (std::size_t i = 0; i < grey.size(); ++i)
    grey[i] = (77 * cells[i * 3] + 150 * cells[i * 3 + 1] + 29 * cells[i * 3 + 2]) / 256;
  const auto [lowest, highest] = std::minmax_element(grey.begin(), grey.end());
  if (*highest - *lowest < least_contrast)
    return std::nullopt;
  std::uint64_t hash = 0;
  for (std::uint32_t cy = 0; cy < hash_rows; ++cy)
    for (std::uint32_t cx = 0; cx + 1 < hash_columns; ++cx)
      if (grey[cy * hash_columns + cx] - grey[cy * hash_columns + cx + 1] > least_step)
        hash |= std::uint64_t{1} << (cy * 8 + cx);
  return hash;
}

miniature colour_miniature(const rgba_image &image) {
  miniature cells{};
  if (!is_whole(image))
    return cells;
  const std::vector<float> averages =
      cell_averages(over_white(image), image.width, image.height, 3, miniature_side, miniature_side);
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = static_cast<std::uint8_t>(std::clamp(averages[i] + 0.5f, 0.0f, 255.0f));
  return cells;
}

detail grey_detail(const rgba_image &image) {
  detail made;
  if (!is_whole(image))
    return made;
  made.width = image.width;
  made.height = image.height;
  auto &cells = made.cells;
  std::vector<float> grey(std::size_t{image.width} * image.height);
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const std::uint8_t *px = &image.pixels[i * 4];
    const float a = px[3] / 255.0f;
    grey[i] = (0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2]) * a + 255.0f * (1.0f - a);
  }
  const std::vector<float> sums =
      cell_averages(grey, image.width, image.height, 1, detail_side, detail_side);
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
