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

// How much of a cell of `cells` over `pixels` each pixel it covers takes, the pixels and cells
// measured in one unit (a pixel `cells` long, a cell `pixels` long): a pixel on a cell's edge
// counts in both by the part of it each covers, so that the cells are the same fractions of a
// picture at any size it was decoded at. By cell, and so by pixel too.
struct share {
  std::uint32_t cell, pixel;
  std::uint64_t length;
};

std::vector<share> shares(std::uint64_t cells, std::uint64_t pixels) {
  std::vector<share> made;
  made.reserve(cells + pixels);
  for (std::uint64_t cell = 0; cell < cells; ++cell) {
    const std::uint64_t from = cell * pixels, to = from + pixels;
    for (std::uint64_t p = from / cells; p < pixels && p * cells < to; ++p)
      made.push_back({static_cast<std::uint32_t>(cell), static_cast<std::uint32_t>(p),
                      std::min(to, (p + 1) * cells) - std::max(from, p * cells)});
  }
  return made;
}

// The exact average over each cell of a columns x rows grid of the picture's `channels` values
// a pixel (as `value(rgba, values)` writes them from its RGBA, in 1/255 of a level), in levels,
// rows from the top. A row at a time: its pixels into the columns' cells, those into the cells
// of the rows it falls in, in integers: exact, whatever the order.
template <std::size_t channels, typename F>
requires(channels == 1 || channels == 3) std::vector<float> cell_averages(const rgba_image &image,
                                                                          std::size_t columns,
                                                                          std::size_t rows,
                                                                          F &&value) {
  const std::vector<share> across = shares(columns, image.width), down = shares(rows, image.height);
  std::vector<std::uint64_t> in_row(columns * channels), sums(columns * rows * channels, 0);
  auto next_down = down.begin();
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t *pixels = &image.pixels[y * image.width * 4];
    // Each cell's run of shares with its sums in registers: the channels spelt out, as loops
    // over them would keep the sums in memory.
    for (std::size_t k = 0; k < across.size();) {
      const std::uint32_t cell = across[k].cell;
      std::uint64_t first = 0, second = 0, third = 0;
      for (; k < across.size() && across[k].cell == cell; ++k) {
        std::uint32_t v[channels];
        value(pixels + std::size_t{across[k].pixel} * 4, v);
        first += std::uint64_t{v[0]} * across[k].length;
        if constexpr (channels == 3) {
          second += std::uint64_t{v[1]} * across[k].length;
          third += std::uint64_t{v[2]} * across[k].length;
        }
      }
      in_row[cell * channels] = first;
      if constexpr (channels == 3) {
        in_row[cell * channels + 1] = second;
        in_row[cell * channels + 2] = third;
      }
    }
    for (; next_down != down.end() && next_down->pixel == y; ++next_down) {
      std::uint64_t *out = &sums[next_down->cell * columns * channels];
      for (std::size_t i = 0; i < columns * channels; ++i)
        out[i] += in_row[i] * next_down->length;
    }
  }
  // Each cell's lengths add up to the pixels across times the pixels down.
  const double whole = 255.0 * double(image.width) * double(image.height);
  std::vector<float> cells(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i)
    cells[i] = static_cast<float>(double(sums[i]) / whole);
  return cells;
}

// Red, green and blue of a pixel over white, in 1/255 of a level.
void over_white(const std::uint8_t *px, std::uint32_t *rgb) {
  const std::uint32_t a = px[3], white = 255u * (255u - a);
  rgb[0] = px[0] * a + white;
  rgb[1] = px[1] * a + white;
  rgb[2] = px[2] * a + white;
}

constexpr std::uint32_t hash_columns = 9;
constexpr std::uint32_t hash_rows = 8;
constexpr int least_contrast = 8; // levels
constexpr int least_step = 2;     // levels

} // namespace

std::optional<std::uint64_t> difference_hash(const rgba_image &image) {
  if (!is_whole(image))
    return std::nullopt;
  const std::vector<float> cells = cell_averages<3>(image, hash_columns, hash_rows, over_white);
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
      cell_averages<3>(image, miniature_side, miniature_side, over_white);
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
  const std::vector<float> sums = cell_averages<1>(
      image, detail_side, detail_side, [](const std::uint8_t *px, std::uint32_t *grey) {
        std::uint32_t rgb[3];
        over_white(px, rgb);
        // 0.299, 0.587 and 0.114 in 1/1024
        *grey = (306 * rgb[0] + 601 * rgb[1] + 117 * rgb[2] + 512) / 1024;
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
