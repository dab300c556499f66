// Explorer asked to show a picture selected, under Wine.
#include "host/win32/show_in_folder.hpp"

#include "core/native_path.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace meme;
using meme::testing_support::temp_dir;

TEST(ShowInFileManager, ExplorerIsAskedForAFileAndAMissingOneIsRefused) {
  temp_dir dir;
  // The name mixes a Chinese character, a space and a '#', which an ANSI path or an unescaped file
  // URL would garble.
  const auto picture = dir.path() / path_from_utf8("猫 #1.png");
  // The temporary stream closes at the semicolon, so the file is on disk before the shell looks.
  std::ofstream(picture) << "png";
  auto shown = host::show_in_file_manager(path_to_utf8(picture));
  EXPECT_TRUE(shown) << shown.error();
  // Its folder exists, so the refusal comes from the file alone.
  auto missing = host::show_in_file_manager(path_to_utf8(dir.path() / "gone.png"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "the file cannot be found by the shell");
}
