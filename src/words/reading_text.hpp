#pragma once

#include <span>
#include <string>

namespace meme::words {

// A word as the engine read it, with its confidence from 0 to 100.
struct read_word {
  std::string text;
  float confidence = 0;
};

// Words read with less confidence than this are mostly shapes of the picture taken for letters.
inline constexpr float min_word_confidence = 50;

// The words as one searchable text: full-width forms and CJK punctuation folded to their ASCII
// forms, words below `min_confidence` and words without a letter, digit or CJK character
// dropped, one blank between the others, none between two CJK characters (the engine puts
// blanks where it saw gaps between glyphs, which Chinese does not have).
[[nodiscard]] std::string normalise_reading(std::span<const read_word> words,
                                            float min_confidence = min_word_confidence);

} // namespace meme::words
