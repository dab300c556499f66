#include "words/reading_variants.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace meme::words {

namespace {

// Below this longer side the grey picture is doubled: the engine then finds the lines of a
// 120-pixel sticker (letters set apart from their ground read well at their own size).
constexpr std::uint32_t enlarge_below = 300;

// Light words of an outlined caption: nearly white, nearly without colour, and edged by dark.
constexpr int light_from = 200;
constexpr int light_chroma = 60;
constexpr int outline_below = 110;

struct colour_picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb; // transparent pixels made white
  std::vector<std::uint8_t> luma;
};

// Below this share of clear pixels a picture is flattened over white, as it is shown.
constexpr double clear_share = 0.05;

// The picture over a ground: white, as it is shown, unless much of it is clear and what is
// drawn is mostly light (white words on nothing), which is then put over black to be seen.
colour_picture flatten(const media::rgba_image &picture) {
  colour_picture out{picture.width, picture.height, {}, {}};
  const std::size_t n = std::size_t{picture.width} * picture.height;
  std::size_t clear = 0;
  double drawn = 0, drawn_luma = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t *px = &picture.pixels[i * 4];
    clear += px[3] < 128;
    drawn += px[3];
    drawn_luma += px[3] * ((px[0] * 77 + px[1] * 150 + px[2] * 29) >> 8);
  }
  const bool over_black = clear > n * clear_share && drawn > 0 && drawn_luma / drawn > 160;
  const unsigned ground = over_black ? 0 : 255;
  out.rgb.resize(n * 3);
  out.luma.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t *px = &picture.pixels[i * 4];
    const unsigned alpha = px[3];
    std::uint8_t *rgb = &out.rgb[i * 3];
    for (int c = 0; c < 3; ++c)
      rgb[c] = static_cast<std::uint8_t>((px[c] * alpha + ground * (255 - alpha) + 127) / 255);
    out.luma[i] = static_cast<std::uint8_t>((rgb[0] * 77 + rgb[1] * 150 + rgb[2] * 29) >> 8);
  }
  return out;
}

// Twice the size, bilinear, so that the letters' edges stay smooth for the engine's own
// thresholding.
grey_image doubled(const grey_image &small) {
  const std::uint32_t w = small.width, h = small.height;
  grey_image big{w * 2, h * 2, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  auto at = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, w - 1), y = std::clamp<std::int64_t>(y, 0, h - 1);
    return static_cast<unsigned>(small.pixels[static_cast<std::size_t>(y) * w + x]);
  };
  // Output pixel 2x + d lies a quarter pixel from source x toward x - 1 (d = 0) or x + 1.
  for (std::uint32_t y = 0; y < big.height; ++y) {
    const std::int64_t sy = y / 2, ny = y % 2 == 0 ? sy - 1 : sy + 1;
    for (std::uint32_t x = 0; x < big.width; ++x) {
      const std::int64_t sx = x / 2, nx = x % 2 == 0 ? sx - 1 : sx + 1;
      const unsigned v = 9 * at(sx, sy) + 3 * at(nx, sy) + 3 * at(sx, ny) + at(nx, ny);
      big.pixels[std::size_t{y} * big.width + x] = static_cast<std::uint8_t>((v + 8) / 16);
    }
  }
  return big;
}

// Otsu's threshold of the grey levels: the level that best splits them into two classes.
int otsu_threshold(const std::vector<std::uint8_t> &luma) {
  std::array<double, 256> histogram{};
  for (std::uint8_t v : luma)
    histogram[v] += 1;
  const double total = static_cast<double>(luma.size());
  double sum = 0;
  for (int i = 0; i < 256; ++i)
    sum += i * histogram[i];
  double below = 0, below_sum = 0, best = -1;
  int threshold = 128;
  for (int t = 0; t < 256; ++t) {
    below += histogram[t];
    below_sum += t * histogram[t];
    if (below == 0 || below == total)
      continue;
    const double above = total - below;
    const double mean_below = below_sum / below, mean_above = (sum - below_sum) / above;
    const double between = below * above * (mean_below - mean_above) * (mean_below - mean_above);
    if (between > best)
      best = between, threshold = t;
  }
  return threshold;
}

struct component {
  std::uint32_t left, top, right, bottom; // inclusive
  std::uint32_t pixels = 0;
  std::uint32_t edge = 0, edge_by_dark = 0;
};

// Keeps of `mask` only the connected parts shaped like parts of letters: not large and touching
// the picture's edge (the ground), not larger than a line of text could be, and either not a
// large solid blob (a figure) or, with `dark` given, edged by it (an outlined letter). The kept
// pixels are drawn dark on white; an empty image when nothing is kept.
grey_image letters_of(const std::vector<std::uint8_t> &mask, std::uint32_t w, std::uint32_t h,
                      const std::vector<std::uint8_t> *dark) {
  std::vector<std::int32_t> label(mask.size(), -1);
  std::vector<component> parts;
  std::vector<std::uint32_t> stack;
  const std::uint32_t side = std::min(w, h);
  std::size_t ground = 0;
  for (std::uint32_t start = 0; start < mask.size(); ++start) {
    if (!mask[start] || label[start] >= 0)
      continue;
    const auto id = static_cast<std::int32_t>(parts.size());
    component part{start % w, start / w, start % w, start / w};
    bool on_border = false;
    label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::uint32_t at = stack.back();
      stack.pop_back();
      const std::uint32_t x = at % w, y = at / w;
      part.left = std::min(part.left, x), part.right = std::max(part.right, x);
      part.top = std::min(part.top, y), part.bottom = std::max(part.bottom, y);
      ++part.pixels;
      on_border = on_border || x == 0 || y == 0 || x + 1 == w || y + 1 == h;
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const std::int64_t nx = std::int64_t{x} + dx, ny = std::int64_t{y} + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h)
            continue;
          const auto next = static_cast<std::uint32_t>(ny * w + nx);
          if (!mask[next]) {
            edge = true;
          } else if (label[next] < 0) {
            label[next] = id;
            stack.push_back(next);
          }
        }
      if (edge && dark != nullptr) {
        ++part.edge;
        bool by_dark = false;
        for (int dy = -2; dy <= 2 && !by_dark; ++dy)
          for (int dx = -2; dx <= 2 && !by_dark; ++dx) {
            const std::int64_t nx = std::int64_t{x} + dx, ny = std::int64_t{y} + dy;
            by_dark = nx >= 0 && ny >= 0 && nx < w && ny < h && (*dark)[ny * w + nx];
          }
        part.edge_by_dark += by_dark;
      }
    }
    const bool large = (part.right - part.left) * 2 > w || (part.bottom - part.top) * 2 > h;
    if (on_border && large) {
      ground += part.pixels;
      part.pixels = 0; // dropped
    }
    parts.push_back(part);
  }
  // Where the mask's parts that reach the edge cover much of the picture, they are its ground
  // and the rest are holes in what is drawn on it (outlined letters are told by their edge).
  if (dark == nullptr && ground * 10 > mask.size() * 3)
    return {};

  std::vector<bool> keep(parts.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const component &p = parts[i];
    const std::uint32_t pw = p.right - p.left + 1, ph = p.bottom - p.top + 1;
    if (p.pixels < 3 || ph > h / 2 || pw > w * 9 / 10)
      continue;
    const bool big = pw * 10 >= side && ph * 10 >= side;
    if (dark == nullptr && big && p.pixels * 10 > pw * ph * 7)
      continue; // solid: a figure, not a stroke (an outline splits letters into solid cells)
    if (dark != nullptr && p.edge_by_dark * 2 < p.edge)
      continue;
    keep[i] = any = true;
  }
  if (!any)
    return {};
  // Then specks and thin lines are dropped, measured against the tallest thick part (a letter):
  // the ground's noise and the lines of a drawing confuse the engine more than they fill.
  const auto thickness = [](const component &p) {
    return static_cast<double>(p.pixels) / std::max(p.right - p.left + 1, p.bottom - p.top + 1);
  };
  std::uint32_t letter = 0;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (keep[i] && thickness(parts[i]) >= 3)
      letter = std::max(letter, parts[i].bottom - parts[i].top + 1);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const component &p = parts[i];
    const std::uint32_t longer = std::max(p.right - p.left + 1, p.bottom - p.top + 1);
    if (keep[i] && (longer * 8 < letter || thickness(p) * 16 < letter))
      keep[i] = false;
  }
  if (std::find(keep.begin(), keep.end(), true) == keep.end())
    return {};
  // Only the kept parts' box with a margin, as the engine's time grows with the area.
  std::uint32_t left = w, top = h, right = 0, bottom = 0;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (keep[i]) {
      left = std::min(left, parts[i].left), right = std::max(right, parts[i].right);
      top = std::min(top, parts[i].top), bottom = std::max(bottom, parts[i].bottom);
    }
  const std::uint32_t margin = std::max<std::uint32_t>(8, side / 20);
  left = left > margin ? left - margin : 0, top = top > margin ? top - margin : 0;
  right = std::min(w - 1, right + margin), bottom = std::min(h - 1, bottom + margin);
  grey_image out{right - left + 1, bottom - top + 1, {}};
  out.pixels.assign(std::size_t{out.width} * out.height, 255);
  for (std::uint32_t y = top; y <= bottom; ++y)
    for (std::uint32_t x = left; x <= right; ++x) {
      const std::int32_t l = label[std::size_t{y} * w + x];
      if (l >= 0 && keep[static_cast<std::size_t>(l)])
        out.pixels[std::size_t{y - top} * out.width + (x - left)] = 0;
    }
  return out;
}

} // namespace

std::vector<reading_variant> reading_variants(const media::rgba_image &picture) {
  std::vector<reading_variant> out;
  if (picture.width == 0 || picture.height == 0)
    return out;
  colour_picture flat = flatten(picture);
  const std::uint32_t w = flat.width, h = flat.height;
  const std::size_t n = flat.luma.size();

  const int threshold = otsu_threshold(flat.luma);
  std::vector<std::uint8_t> below(n), above(n), light(n), dark(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t *px = &flat.rgb[i * 3];
    const int high = std::max({px[0], px[1], px[2]}), low = std::min({px[0], px[1], px[2]});
    below[i] = flat.luma[i] <= threshold;
    above[i] = !below[i];
    light[i] = low >= light_from && high - low <= light_chroma;
    dark[i] = flat.luma[i] < outline_below;
  }
  grey_image grey{w, h, std::move(flat.luma)};
  out.push_back({"grey", std::max(w, h) < enlarge_below ? doubled(grey) : std::move(grey)});
  const std::pair<std::string_view, grey_image> isolated[] = {
      {"dark letters", letters_of(below, w, h, nullptr)},
      {"light letters", letters_of(above, w, h, nullptr)},
      {"outlined letters", letters_of(light, w, h, &dark)},
  };
  for (const auto &[name, image] : isolated)
    if (!image.pixels.empty())
      out.push_back({name, image});
  return out;
}

} // namespace meme::words
