#pragma once

// The caption pictures draw_captions.sh draws before the Windows reading tests run (ctest names
// their folder in MEME_CAPTIONS): each picture with its caption in a .txt of the same name.
#include "core/native_path.hpp"
#include "core/win32/utf16.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace meme::testing_support {

inline std::filesystem::path drawn_captions_dir() {
  const char *dir = std::getenv("MEME_CAPTIONS");
  return dir == nullptr ? std::filesystem::path() : std::filesystem::path(win32::widen(dir));
}

// Readings are compared without their blanks: every other character counts.
inline std::string without_blanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
  return text;
}

class drawn_captions : public ::testing::Test {
protected:
  void SetUp() override {
    if (dir.empty())
      GTEST_SKIP() << "MEME_CAPTIONS is not set (tests/win32/draw_captions.sh makes it)";
  }

  // Calls `check` with each picture and its caption, traced; fails when there was none.
  void for_each_caption(
      const std::function<void(const std::filesystem::path &, const std::string &)> &check) const {
    int pictures = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".txt")
        continue;
      ++pictures;
      std::filesystem::path caption_file = entry.path();
      caption_file.replace_extension(".txt");
      const std::string caption = read_file(caption_file);
      SCOPED_TRACE(path_to_utf8(entry.path().filename()) + ": " + caption);
      check(entry.path(), caption);
    }
    EXPECT_GT(pictures, 0) << "draw_captions.sh drew nothing in " << path_to_utf8(dir);
  }

  const std::filesystem::path dir = drawn_captions_dir();
};

} // namespace meme::testing_support
