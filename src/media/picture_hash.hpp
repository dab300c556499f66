#pragma once

#include "media/picture.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

// What a picture looks like, for finding copies that were resized or saved again: a 64-bit hash
// to find the few pictures that may be alike quickly, a colour miniature to tell those apart that
// only share a layout, and a finer grey detail for those whose miniatures agree too (stickers of
// one template with other words on them: the words are a small part of the picture).
namespace meme::media {

// The sides a picture is decoded within before its hash and its miniature are made: cells of
// dozens of pixels each, so that the edges of a copy scaled otherwise shift little in them, and a
// big JPEG decoded at 1/8 or 1/4 scale.
inline constexpr std::uint32_t looks_decode_side = 64;
inline constexpr std::uint32_t miniature_decode_side = 128;
inline constexpr std::uint32_t detail_decode_side = 256;

// The difference hash: bit 8 * row + column is set when cell (column, row) of the picture's
// 9 x 8 greyscale reduction is brighter by more than 2 of 255 levels than the cell to its right,
// so that the faint noise of a saved copy flips no bit. Each cell is the exact average of the
// area it covers, so that a copy decoded at another size, in other steps, gives the same cells.
// Transparent pixels count as white.
// nullopt for a picture of almost one shade (its cells differ by less than 8 levels), whose bits
// would say nothing.
[[nodiscard]] std::optional<std::uint64_t> difference_hash(const rgba_image &image);

// How many of the 64 bits differ.
[[nodiscard]] inline int hash_distance(std::uint64_t a, std::uint64_t b) {
  return std::popcount(a ^ b);
}

// The picture reduced to 16 x 16 cells of red, green and blue over white, rows from the top,
// each the exact average of the area it covers.
inline constexpr std::size_t miniature_side = 16;
using miniature = std::array<std::uint8_t, miniature_side * miniature_side * 3>;
[[nodiscard]] miniature colour_miniature(const rgba_image &image);

// Whether two miniatures show the same picture: at most 5 of their 256 cells differ by more than
// 40 levels in a channel. A copy saved again or resized differs in one or none; other words in
// the same layout, in a dozen or more.
[[nodiscard]] bool miniatures_alike(const miniature &a, const miniature &b);

// The picture reduced to 64 x 64 cells of grey over white, rows from the top, each cell the exact
// average of the area it covers: so that a copy scaled otherwise gives the same cells but for
// its filter's blur.
inline constexpr std::size_t detail_side = 64;
struct detail {
  std::array<std::uint8_t, detail_side * detail_side> cells{};
  std::uint32_t width = 0; // of the picture it was made of
  std::uint32_t height = 0;
};
[[nodiscard]] detail grey_detail(const rgba_image &image);

// Whether two details show the same picture: in no square of 4 x 4 cells do they differ, on
// average, by more than 13 levels beyond 16 levels of leeway a cell (6 beyond 14 when either
// picture is under 100 pixels a side). The blur and noise of a copy resized or saved again stay
// within the leeway but where edges are sharp, and are thin there; a word of other strokes
// fills squares with differences.
[[nodiscard]] bool details_alike(const detail &a, const detail &b);

} // namespace meme::media
