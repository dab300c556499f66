// The reader of words in pictures under Windows: captions drawn before the test
// (draw_captions.sh), read through words_reader with the models shipped beside this program and
// from a folder named in Chinese.
#include "core/native_path.hpp"
#include "core/win32/utf16.hpp"
#include "words/words_reader.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

fs::path captions() {
  const char *dir = std::getenv("MEME_CAPTIONS");
  return dir == nullptr ? fs::path() : fs::path(win32::widen(dir));
}

std::string without_blanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

class words_reading_on_windows : public ::testing::Test {
protected:
  void SetUp() override {
    if (dir.empty())
      GTEST_SKIP() << "MEME_CAPTIONS is not set (tests/win32/draw_captions.sh makes it)";
  }
  const fs::path dir = captions();
};

} // namespace

// Every drawn caption reads whole (blanks not compared) with the default model folder.
TEST_F(words_reading_on_windows, reads_each_drawn_caption_with_the_models_beside_the_program) {
  words::words_reader reader;
  int pictures = 0;
  for (const auto &entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".txt")
      continue;
    ++pictures;
    fs::path caption_file = entry.path();
    caption_file.replace_extension(".txt");
    const std::string caption = read_file(caption_file);
    SCOPED_TRACE(path_to_utf8(entry.path().filename()) + ": " + caption);
    auto reading = reader.read(path_to_utf8(entry.path()));
    ASSERT_TRUE(reading) << reading.error();
    EXPECT_EQ(without_blanks(reading.value().text), without_blanks(caption));
  }
  EXPECT_GT(pictures, 0);
}

TEST_F(words_reading_on_windows, reads_with_models_in_a_folder_named_in_chinese) {
  temp_dir tmp;
  const fs::path models = tmp.path() / L"\u56fe\u7247\u6587\u5b57\u6a21\u578b"; // 图片文字模型
  fs::create_directories(models);
  for (const char *name : {"chi_sim.traineddata", "eng.traineddata"})
    fs::copy_file(words::default_model_dir() / name, models / name);
  words::words_reader reader(models);
  auto reading = reader.read(path_to_utf8(dir / "plain.png"));
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(reading.value().text, read_file(dir / "plain.txt"));
}
