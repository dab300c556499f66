#include "media/close_hashes.hpp"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

namespace meme::media {

void for_each_close_pair(std::span<const std::uint64_t> hashes, int distance,
                         const std::function<void(std::size_t, std::size_t)> &visit) {
  if (distance < 0)
    return;
  // Equal hashes as one value, compared once.
  std::vector<std::pair<std::uint64_t, std::size_t>> sorted;
  sorted.reserve(hashes.size());
  for (std::size_t i = 0; i < hashes.size(); ++i)
    sorted.emplace_back(hashes[i], i);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint64_t> values;
  std::vector<std::size_t> first_holder{0}; // holders of values[v]: sorted[first[v], first[v+1])
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    if (k > 0 && sorted[k].first == sorted[k - 1].first)
      continue;
    if (k > 0)
      first_holder.push_back(k);
    values.push_back(sorted[k].first);
  }
  first_holder.push_back(sorted.size());
  const auto visit_holders = [&](std::size_t v, std::size_t w) {
    for (std::size_t k = first_holder[v]; k < first_holder[v + 1]; ++k)
      for (std::size_t l = v == w ? k + 1 : first_holder[w]; l < first_holder[w + 1]; ++l)
        visit(std::min(sorted[k].second, sorted[l].second),
              std::max(sorted[k].second, sorted[l].second));
  };
  for (std::size_t v = 0; v < values.size(); ++v)
    visit_holders(v, v);
  // Two hashes at most `distance` bits apart agree on at least one of distance + 1 blocks of
  // bits, so only hashes that share a block are compared. A block takes every (distance + 1)th
  // bit, so that it samples every row of the picture: the rows of a plain background are all 0
  // in many pictures, and a block of them alone would put those in one huge bucket.
  const int blocks = std::min(distance + 1, 64);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(values.size());
  struct entry {
    int bits; // set in the hash
    std::uint64_t hash;
    std::size_t value;
    bool operator<(const entry &other) const { return bits < other.bits; }
  };
  std::vector<entry> bucket;
  for (int b = 0; b < blocks; ++b) {
    std::uint64_t mask = 0;
    for (int bit = b; bit < 64; bit += blocks)
      mask |= std::uint64_t{1} << bit;
    for (std::size_t v = 0; v < values.size(); ++v)
      keyed[v] = {values[v] & mask, static_cast<std::uint32_t>(v)};
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t run = 0; run < keyed.size();) {
      std::size_t end = run + 1;
      while (end < keyed.size() && keyed[end].first == keyed[run].first)
        ++end;
      // By bits set: hashes whose counts differ by more than `distance` are never compared.
      bucket.clear();
      for (std::size_t k = run; k < end; ++k) {
        const std::uint64_t hash = values[keyed[k].second];
        bucket.push_back({std::popcount(hash), hash, keyed[k].second});
      }
      std::sort(bucket.begin(), bucket.end());
      for (std::size_t x = 0; x < bucket.size(); ++x)
        for (std::size_t y = x + 1;
             y < bucket.size() && bucket[y].bits <= bucket[x].bits + distance; ++y)
          if (std::popcount(bucket[x].hash ^ bucket[y].hash) <= distance)
            visit_holders(bucket[x].value, bucket[y].value);
      run = end;
    }
  }
}

} // namespace meme::media
