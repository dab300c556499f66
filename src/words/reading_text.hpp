#pragma once

#include <span>
#include <string>
#include <vector>

namespace meme::words {

// A word as the engine read it, with its confidence from 0 to 100.
struct read_word {
  std::string text;
  float confidence = 0;
};

// Words read with less confidence than this are mostly shapes of the picture taken for letters.
inline constexpr float min_word_confidence = 50;

// Which of the words a reading keeps: those with a letter, digit or CJK character read with at
// least `min_confidence`, and a Chinese word read with at least half of it beside one of those
// (the engine is least sure of the rarer characters of a caption it otherwise reads).
[[nodiscard]] std::vector<bool> words_kept(std::span<const read_word> words,
                                           float min_confidence = min_word_confidence);

// The kept words as one searchable text: full-width forms and CJK punctuation folded to their
// ASCII forms, one blank between words, none between two CJK characters (the engine puts blanks
// where it saw gaps between glyphs, which Chinese does not have).
[[nodiscard]] std::string normalise_reading(std::span<const read_word> words,
                                            float min_confidence = min_word_confidence);

} // namespace meme::words
