/*
 * Checks that dir_reader lists file names of each length from 1 to 255 bytes, complete and
 * unaltered.
 */
#include "core/dir_reader.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace meme;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

TEST(DirReader, ReadsNamesOfEveryLength) {
  // Each length puts the name's end at another place in its eight-byte-aligned record.
  temp_dir dir;
  std::set<std::string> made;
  for (std::size_t len = 1; len <= 255; ++len) {
    const std::string name(len, static_cast<char>('a' + len % 26));
    write_file(dir / name, "");
    made.insert(name);
  }
  std::set<std::string> listed;
  dir_reader reader;
  ASSERT_TRUE(reader.open(dir.str()));
  dir_reader::entry e{};
  while (reader.next(e))
    listed.emplace(e.name);
  // The loop ends whenever next returns false, so the error code is checked to tell a finished
  // listing from a failed read.
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(listed, made);
}

} // namespace
