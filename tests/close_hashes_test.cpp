/*
 * Checks the search for close hashes against a plain comparison of every pair, over 3600 hashes
 * and several distances.
 */
#include "commands/find_duplicates.hpp"
#include "media/close_hashes.hpp"
#include "media/picture_hash.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace meme;

namespace {

// The blocks must find every pair that comparing all pairs finds.
TEST(CloseHashes, FindWhatComparingEveryPairFinds) {
  // The seed is fixed, so a failure comes back with the same hashes.
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> hashes;
  for (int i = 0; i < 3000; ++i)
    hashes.push_back(random());
  // Random 64-bit hashes differ in about 32 bits, so without these copies almost no pair would be
  // close.
  for (int i = 0; i < 600; ++i) { // copies with 0 to 9 bits flipped, some of copies
    std::uint64_t copy = hashes[random() % hashes.size()];
    // A bit drawn twice flips back, so 9 flips may leave a distance of 7.
    for (int flips = static_cast<int>(random() % 10); flips > 0; --flips)
      copy ^= std::uint64_t{1} << (random() % 64);
    hashes.push_back(copy);
  }
  for (const int distance : {0, 3, similar_hash_distance, 6, 10}) {
    SCOPED_TRACE(distance);
    std::set<std::pair<std::size_t, std::size_t>> expected, found;
    for (std::size_t i = 0; i < hashes.size(); ++i)
      for (std::size_t j = i + 1; j < hashes.size(); ++j)
        if (media::hash_distance(hashes[i], hashes[j]) <= distance)
          expected.emplace(i, j);
    media::for_each_close_pair(hashes, distance, [&](std::size_t i, std::size_t j) {
      EXPECT_LT(i, j);
      found.emplace(i, j);
    });
    // With few or no close pairs the comparison below would prove little.
    EXPECT_GT(expected.size(), 50u);
    EXPECT_EQ(found, expected);
  }
}

} // namespace
