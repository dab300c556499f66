#include "drawn_sticker.hpp"
#include "gif_file.hpp"
#include "picture_files.hpp"
#include "sparse_file.hpp"
#include "temp_dir.hpp"
#include "words/reading_text.hpp"
#include "words/words_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace meme;
using namespace meme::testing_support;

namespace {

// The most neighbouring characters of `caption` found together in `reading`.
std::size_t longest_part_found(const std::string &caption, const std::string &reading) {
  const auto c = caption_characters(caption);
  std::size_t best = 0;
  for (std::size_t from = 0; from < c.size(); ++from) {
    std::string part;
    for (std::size_t to = from; to < c.size(); ++to) {
      part += c[to];
      if (reading.find(part) == std::string::npos)
        break;
      best = std::max(best, to - from + 1);
    }
  }
  return best;
}

} // namespace

// Stickers drawn here, each read from its file. The tolerance: the reading holds at least
// `needed` neighbouring characters of the caption (all of it where the engine reads the style
// reliably; two, as the search needs, where a turned line may lose a character).
TEST(WordsReader, ReadsTheCaptionsOfStickersInEachStyle) {
  struct reading_case {
    sticker_style style;
    const char *font;
    const char *caption;
    std::uint32_t seed;
    std::size_t needed;
  };
  const reading_case cases[] = {
      {sticker_style::plain, "Noto Sans CJK SC", "我太难了", 1, 4},
      {sticker_style::colour, "WenQuanYi Micro Hei", "打工人", 26, 3},
      {sticker_style::outline_photo, "WenQuanYi Micro Hei", "我太难了", 41, 4},
      {sticker_style::small_jpeg, "Noto Sans CJK SC", "早上好", 52, 3},
      {sticker_style::turned, "Noto Sans CJK SC", "打工人", 66, 2},
      {sticker_style::gif, "Noto Serif CJK SC", "谢谢老板", 88, 4},
      {sticker_style::clear_white, "Noto Serif CJK SC", "我太难了", 101, 4},
  };
  temp_dir dir;
  words::words_reader reader;
  for (const auto &c : cases) {
    SCOPED_TRACE(style_name(c.style));
    const sticker_file file = encode_sticker({c.caption, c.font, c.style, c.seed});
    const std::string path = (dir / (std::string("sticker.") + file.extension)).string();
    write_bytes(path, file.bytes);
    auto reading = reader.read(path);
    ASSERT_TRUE(reading) << reading.error();
    EXPECT_GE(longest_part_found(c.caption, reading.value().text), c.needed)
        << "read: " << reading.value().text;
    EXPECT_GE(reading.value().confidence, words::min_word_confidence);
  }
}

// A photo's caption is read from the picture reduced while it is decoded.
TEST(WordsReader, ALargeJpegIsReadReduced) {
  temp_dir dir;
  const media::rgba_image photo =
      draw_sticker({"我太难了", "WenQuanYi Micro Hei", sticker_style::outline_photo, 41, 2400});
  write_bytes(dir / "photo.jpg", jpeg_rgb(photo));
  words::words_reader reader;
  auto reading = reader.read((dir / "photo.jpg").string());
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_GE(longest_part_found("我太难了", reading.value().text), 2u)
      << "read: " << reading.value().text;
}

TEST(WordsReader, APictureWithoutWordsReadsAsEmpty) {
  temp_dir dir;
  media::rgba_image plain{200, 150, std::vector<std::uint8_t>(200 * 150 * 4, 230)};
  write_bytes(dir / "plain.jpg", jpeg_rgb(plain));
  words::words_reader reader;
  EXPECT_TRUE(reader.models_loaded());
  auto reading = reader.read((dir / "plain.jpg").string());
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(reading.value().text, "");
  EXPECT_EQ(reading.value().confidence, 0);
}

TEST(WordsReader, HostileFilesGiveAClearErrorAndNothingElse) {
  temp_dir dir;
  write_file(dir / "text.png", "not a picture at all");
  write_file(dir / "note.txt", "some words");
  std::filesystem::create_directory(dir / "folder.png");
  media::rgba_image pixel{1, 1, {0, 0, 0, 255}};
  std::string bomb = gif_file({&pixel});
  bomb[6] = bomb[7] = bomb[8] = bomb[9] = '\xff'; // claims a screen of 65535 x 65535
  write_file(dir / "bomb.gif", bomb);
  write_file(dir / "cut.gif", bomb.substr(0, 20));
  ASSERT_TRUE(make_sparse_file(dir / "huge.png", max_picture_bytes + 1));
  const char *names[] = {"text.png", "note.txt", "folder.png", "missing.png",
                         "bomb.gif", "cut.gif",  "huge.png"};
  words::words_reader reader;
  for (const char *name : names) {
    SCOPED_TRACE(name);
    auto reading = reader.read((dir / name).string());
    ASSERT_FALSE(reading);
    EXPECT_FALSE(reading.error().message.empty());
  }
}

TEST(WordsReader, MissingModelsAreAnErrorOfEveryRead) {
  temp_dir dir;
  media::rgba_image plain{20, 20, std::vector<std::uint8_t>(20 * 20 * 4, 255)};
  write_bytes(dir / "a.jpg", jpeg_rgb(plain));
  words::words_reader reader(dir / "no models here");
  EXPECT_FALSE(reader.models_loaded());
  auto reading = reader.read((dir / "a.jpg").string());
  ASSERT_FALSE(reading);
  EXPECT_NE(reading.error().message.find("no models here"), std::string::npos);
}

// Pictures of lines alone: every part set apart is then dropped as a thin line, and the
// reading is of the picture as it is.
TEST(WordsReader, PicturesOfLinesAloneAreRead) {
  media::rgba_image ring{240, 240, std::vector<std::uint8_t>(240 * 240 * 4, 255)};
  for (std::uint32_t y = 0; y < 240; ++y)
    for (std::uint32_t x = 0; x < 240; ++x) {
      const double dx = x - 120.0, dy = y - 120.0, r = std::sqrt(dx * dx + dy * dy);
      if (r >= 57 && r < 59)
        std::fill_n(&ring.pixels[(y * 240 + x) * 4], 3, std::uint8_t{0});
    }
  words::words_reader reader;
  EXPECT_TRUE(reader.read_image(ring));
}
