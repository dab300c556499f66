#include "words/reading_text.hpp"

#include <gtest/gtest.h>

#include <vector>

using meme::words::normalise_reading;
using meme::words::read_word;

TEST(NormaliseReading, FoldsJoinsAndDropsAsASearchWants) {
  struct normal_case {
    const char *name;
    std::vector<read_word> words;
    const char *text;
  };
  const normal_case cases[] = {
      {"no blanks between Chinese characters", {{"我", 95}, {"太难", 90}, {"了", 91}}, "我太难了"},
      {"blanks kept around Latin words", {{"我", 95}, {"OK", 90}, {"了", 91}}, "我 OK 了"},
      {"full-width punctuation and letters folded",
       {{"你礼貌吗？", 93}, {"ＯＫ！", 90}},
       "你礼貌吗? OK!"},
      {"CJK punctuation folded", {{"「好的」，", 90}, {"收到。", 90}}, "\"好的\", 收到."},
      {"an ideographic blank inside a word", {{"早\u3000安", 90}}, "早安"},
      {"doubtful words dropped", {{"真香", 92}, {"和", 20}, {"Se", 40}}, "真香"},
      {"a doubtful Chinese word beside a sure one kept", {{"冲", 92}, {"鸭", 40}}, "冲鸭"},
      {"a doubtful Chinese word alone dropped", {{"二", 40}}, ""},
      {"a doubtful word beside a dropped one dropped", {{"你", 95}, {"|", 40}, {"礼", 40}}, "你"},
      {"stray symbols dropped", {{"|", 95}, {"晚安", 90}, {"—", 88}, {"、、-", 80}}, "晚安"},
      {"a word with a letter keeps its symbols", {{"6!", 90}}, "6!"},
      {"nothing read", {}, ""},
      {"only doubtful words", {{"二", 10}, {"Se", 20}}, ""},
      {"a broken UTF-8 sequence is no letter", {{"\xff", 90}}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalise_reading(c.words), c.text);
  }
}

TEST(NormaliseReading, TheConfidenceBarIsAParameter) {
  const std::vector<read_word> words{{"冲", 92}, {"鸭", 20}};
  EXPECT_EQ(normalise_reading(words), "冲");
  EXPECT_EQ(normalise_reading(words, 30), "冲鸭");
  EXPECT_EQ(normalise_reading(words, 95), "");
}
