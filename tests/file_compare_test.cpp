/*
 * Checks how files are compared by content, on real files in a temporary folder. Comparing two
 * files, comparing a file with bytes in memory and comparing digests must all agree on what is
 * equal, and a file that cannot be read must give an error, not the answer "different".
 */
#include "core/file_compare.hpp"
#include "core/native_path.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

using namespace meme;
using namespace meme::testing_support;

namespace {

// Sizes around the reading's blocks of 64 KiB, a difference at either end or none.
TEST(FileCompare, AnyDifferenceAtAnySizeCounts) {
  temp_dir dir;
  const std::string a = path_to_utf8(dir / "a.png"), b = path_to_utf8(dir / "b.png");
  for (const std::size_t size : {std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{131072}}) {
    // The last position, `size`, lies past the end and changes nothing, so it is the equal case;
    // for 1 byte the first two positions are the same.
    for (const std::size_t at : {std::size_t{0}, size - 1, size}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, changed at " + std::to_string(at));
      const std::string bytes(size, 'x');
      std::string other = bytes;
      if (at < size)
        other[at] = 'y';
      write_file(dir / "a.png", bytes);
      write_file(dir / "b.png", other);
      const bool equal = at == size;
      ASSERT_TRUE(same_bytes(a, b));
      EXPECT_EQ(same_bytes(a, b).value(), equal);
      EXPECT_EQ(file_holds(b, bytes).value(), equal);
      EXPECT_EQ(content_digest(a).value() == content_digest(b).value(), equal);
    }
  }
}

TEST(FileCompare, OtherSizesDifferAndWhatCannotBeReadIsAnError) {
  temp_dir dir;
  write_file(dir / "a.png", "abc");
  write_file(dir / "b.png", "abcd");
  const std::string a = path_to_utf8(dir / "a.png"), b = path_to_utf8(dir / "b.png");
  // A shared beginning is not enough, whichever side is longer.
  EXPECT_FALSE(same_bytes(a, b).value());
  EXPECT_FALSE(file_holds(a, "ab").value());
  EXPECT_FALSE(file_holds(a, "abcd").value());
  EXPECT_TRUE(file_holds(a, "abc").value());
  const std::string gone = path_to_utf8(dir / "gone.png");
  // Without value() these ask whether there is an answer at all: false means an error.
  EXPECT_FALSE(same_bytes(a, gone));
  EXPECT_FALSE(same_bytes(gone, a));
  EXPECT_FALSE(file_holds(gone, ""));
  EXPECT_FALSE(content_digest(gone));
  EXPECT_FALSE(content_digest(path_to_utf8(dir.path()))); // a folder
}

} // namespace
