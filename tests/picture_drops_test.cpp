/*
 * Checks that dropped_pictures gathers the files and picture bytes of successive keep calls in
 * order, and that take hands over the whole and leaves nothing for the next take.
 */
#include "host/picture_drops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using meme::picture_sources;
using meme::host::dropped_pictures;

picture_sources drop(std::vector<std::string> files, std::vector<std::string> data) {
  picture_sources s;
  s.files = std::move(files);
  for (auto &bytes : data)
    s.data.push_back({std::move(bytes), "image/png"});
  return s;
}

TEST(DroppedPictures, DropsNotTakenYetAreAllTakenTogetherOnce) {
  dropped_pictures dropped;
  dropped.keep(drop({"/a.png"}, {}));
  dropped.keep(drop({"/b.gif", "/c.webp"}, {"first"}));
  dropped.keep(drop({}, {"second"}));
  const picture_sources taken = dropped.take();
  EXPECT_EQ(taken.files, (std::vector<std::string>{"/a.png", "/b.gif", "/c.webp"}));
  // Stops the test on a wrong count, so that the indexing below stays in bounds.
  ASSERT_EQ(taken.data.size(), 2u);
  EXPECT_TRUE(taken.data[0].bytes == "first");
  EXPECT_TRUE(taken.data[1].bytes == "second");

  const picture_sources again = dropped.take();
  EXPECT_TRUE(again.files.empty() && again.data.empty());
}

} // namespace
