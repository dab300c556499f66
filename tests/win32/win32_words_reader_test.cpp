// The reader of words in pictures under Windows: captions drawn before the test
// (draw_captions.sh), read through words_reader with the models shipped beside this program and
// from a folder named in Chinese.
#include "core/native_path.hpp"
#include "core/win32/utf16.hpp"
#include "words/words_reader.hpp"

#include "drawn_captions.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

using words_reading_on_windows = drawn_captions;

} // namespace

// Every drawn caption reads whole (blanks not compared) with the default model folder.
TEST_F(words_reading_on_windows, reads_each_drawn_caption_with_the_models_beside_the_program) {
  words::words_reader reader;
  for_each_caption([&](const fs::path &picture, const std::string &caption) {
    auto reading = reader.read(path_to_utf8(picture));
    ASSERT_TRUE(reading) << reading.error();
    EXPECT_EQ(without_blanks(reading.value().text), without_blanks(caption));
  });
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
