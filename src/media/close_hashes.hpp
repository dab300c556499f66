#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace meme::media {

// Calls visit(i, j), i < j, at least once for each pair of `hashes` (difference hashes,
// media/picture_hash.hpp) at most `distance` bits apart. Without comparing every pair: two hashes
// that close agree on one of distance + 1 blocks of their bits.
void for_each_close_pair(std::span<const std::uint64_t> hashes, int distance,
                         const std::function<void(std::size_t, std::size_t)> &visit);

} // namespace meme::media
