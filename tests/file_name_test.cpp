#include "core/file_name.hpp"
#include "core/path_style.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace meme;

namespace {

TEST(FileName, ExtensionFollowsTheLastDot) {
  const std::pair<std::string, std::string> cases[] = {
      {"a.png", "png"}, {"a.b.JPG", "JPG"}, {"file.", ""}, {"readme", ""},
      {".png", ""},     {"..", ""},         {".", ""},     {"x.tar.gz", "gz"},
  };
  for (const auto &[name, ext] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name_extension(name), ext);
  }
}

TEST(FileName, PathExtensionIsTheLastComponentsLowerCasedInAscii) {
  const std::pair<std::string, std::string> cases[] = {
      {"/m/CAT.PNG", "png"},
      {"/m/a.Jpg", "jpg"},
      {"/m/archive.png.ZIP", "zip"},
      {"/m/.png", ""},
      {"/m.png/noext", ""},
      {"a_taged_x.WebP", "webp"},
      {"/m/a.\xC3\x89X", "\xC3\x89x"}, // only 'A'-'Z' change
  };
  for (const auto &[path, ext] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(path_extension_lower(path), ext);
  }
}

TEST(FileName, AsciiCaseIsIgnoredAndNothingElse) {
  EXPECT_TRUE(ascii_iequals("gif", "GiF"));
  EXPECT_TRUE(ascii_iequals("", ""));
  EXPECT_FALSE(ascii_iequals("gif", "gifs"));
  EXPECT_FALSE(ascii_iequals("\xC3\xA9", "\xC3\x89")); // é and É
}

TEST(FileName, JoiningPutsOneSeparatorBetweenFolderAndName) {
  const std::string sep(1, path_separator);
  const std::pair<std::string, std::string> cases[] = {
      {"/pics", "/pics" + sep + "a.png"},
      {"/pics" + sep, "/pics" + sep + "a.png"},
      {sep, sep + "a.png"},
      {"", "a.png"}, // no folder: the name alone
  };
  for (const auto &[folder, path] : cases) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(join_name(folder, "a.png"), path);
    EXPECT_EQ(folder_prefix(folder) + "a.png", path);
  }
}

TEST(FileName, ALongStemIsCutByWholeCharactersSoTheNameFits) {
  const bool bytes = file_name_length_unit == "byte"; // else UTF-16 units, as Windows counts
  const auto repeated = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += s;
    return out;
  };
  struct fit_case {
    const char *label;
    std::string stem, tail, fitted_in_bytes, fitted_in_units;
  };
  const fit_case cases[] = {
      {"short", "cat", " (2).png", "cat (2).png", "cat (2).png"},
      {"at the limit, then numbered", repeated("a", 251), " (2).png",
       repeated("a", 247) + " (2).png", repeated("a", 247) + " (2).png"},
      // 3 bytes but 1 unit each: the cut never splits one
      {"Chinese", repeated("猫", 85), ".png", repeated("猫", 83) + ".png",
       repeated("猫", 85) + ".png"},
      {"Chinese, numbered", repeated("猫", 84) + "a", " (12).gif", repeated("猫", 82) + " (12).gif",
       repeated("猫", 84) + "a (12).gif"},
      // 4 bytes, 2 units
      {"emoji", repeated("😀", 127), " (2).webp", repeated("😀", 61) + " (2).webp",
       repeated("😀", 123) + " (2).webp"},
      {"nothing left of the stem", "abc", repeated("x", 300), repeated("x", 300),
       repeated("x", 300)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string fitted = name_within_limit(c.stem, c.tail);
    EXPECT_EQ(fitted, bytes ? c.fitted_in_bytes : c.fitted_in_units);
  }
}

} // namespace
