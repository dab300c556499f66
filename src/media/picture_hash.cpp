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

// The part of a cell that a pixel makes, for each pixel a cell of `cells` over `pixels` covers:
// a pixel on a cell's edge counts in both by the part of it each covers, so that the cells are
// the same fractions of a picture at any size it was decoded at.
struct share {
  std::uint32_t cell, pixel;
  float part;
};

std::vector<share> shares(std::size_t cells, std::size_t pixels) {
  std::vector<share> made;
  made.reserve(cells + pixels);
  const double per_cell = double(pixels) / double(cells);
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const double from = double(cell) * per_cell, to = double(cell + 1) * per_cell;
    for (auto p = static_cast<std::size_t>(from); p < pixels && double(p) < to; ++p) {
      const double part = std::min<double>(double(p) + 1, to) - std::max<double>(double(p), from);
      made.push_back({static_cast<std::uint32_t>(cell), static_cast<std::uint32_t>(p),
                      static_cast<float>(part / per_cell)});
    }
  }
  return made;
}

// The exact average over each cell of a columns x rows grid of the picture's `channels` values
// a pixel (as `value(pixel index, values)` writes them), in rows from the top.
template <std::size_t channels, typename F>
std::vector<float> cell_averages(const rgba_image &image, std::size_t columns, std::size_t rows,
                                 F &&value) {
  const std::size_t width = image.width, height = image.height;
  const std::vector<share> across = shares(columns, width), down = shares(rows, height);
  std::vector<float> row(width * channels), in_rows(columns * height * channels, 0.0f);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x)
      value(y * width + x, &row[x * channels]);
    float *out = &in_rows[y * columns * channels];
    for (const share &s : across)
      for (std::size_t c = 0; c < channels; ++c)
        out[s.cell * channels + c] += row[s.pixel * channels + c] * s.part;
  }
  std::vector<float> cells(columns * rows * channels, 0.0f);
  for (const share &s : down)
    for (std::size_t i = 0; i < columns * channels; ++i)
      cells[s.cell * columns * channels + i] += in_rows[s.pixel * columns * channels + i] * s.part;
  return cells;
}

// Red, green and blue of a pixel over white, in levels.
void over_white(const rgba_image &image, std::size_t i, float *rgb) {
  const std::uint8_t *px = &image.pixels[i * 4];
  const float a = px[3] / 255.0f;
  for (int c = 0; c < 3; ++c)
    rgb[c] = px[c] * a + 255.0f * (1.0f - a);
}

constexpr std::uint32_t hash_columns = 9;
constexpr std::uint32_t hash_rows = 8;
constexpr int least_contrast = 8; // levels
constexpr int least_step = 2;     // levels

} // namespace

std::optional<std::uint64_t> difference_hash(const rgba_image &image) {
  if (!is_whole(image))
    return std::nullopt;
  const std::vector<float> cells = cell_averages<3>(
      image, hash_columns, hash_rows,
      [&](std::size_t i, float *rgb) { over_white(image, i, rgb); });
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
  const std::vector<float> averages = cell_averages<3>(
      image, miniature_side, miniature_side,
      [&](std::size_t i, float *rgb) { over_white(image, i, rgb); });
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
  const std::vector<float> sums =
      cell_averages<1>(image, detail_side, detail_side, [&](std::size_t i, float *grey) {
        float rgb[3];
        over_white(image, i, rgb);
        *grey = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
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
