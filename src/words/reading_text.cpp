/*
 * Turns the words an engine read, with their confidences, into one line of searchable text. Each
 * word is decoded to code points, folded to simpler forms and stripped of blanks; words_kept
 * judges the folded words, and normalise_reading joins those it keeps and encodes them as UTF-8
 * again. Both go through fold_word, so what is judged is also what is written.
 */
#include "words/reading_text.hpp"

#include <vector>

namespace meme::words {

namespace {

// Code points of a UTF-8 text; a broken sequence gives U+FFFD for its first byte.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The leading bits of the first byte give the length; 0 marks a byte that cannot start a
    // sequence, such as a stray continuation byte.
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1f
                 : length == 3 ? lead & 0x0f
                               : lead & 0x07;
    bool sound = length > 0 && i + length <= text.size();
    for (int k = 1; sound && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      sound = (next & 0xc0) == 0x80;
      // Each continuation byte adds six bits: for e4 b8 ad, c goes from 0x4 to 0x138 to 0x4e2d.
      c = c << 6 | (next & 0x3f);
    }
    out.push_back(sound ? c : U'\uFFFD');
    // After a broken sequence only one byte is passed, so a sound character right behind it is
    // still read.
    i += sound ? length : 1;
  }
  return out;
}

// The reverse of code_points: 0x4e2d is below 0x10000 and gives the three bytes e4 b8 ad.
void append_utf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

char32_t folded(char32_t c) {
  // This range runs parallel to ASCII from "!" to "~": 0xff21 becomes 0x41, "A".
  if (c >= 0xff01 && c <= 0xff5e) // full-width ASCII
    return c - 0xff01 + 0x21;
  switch (c) {
  case 0x3000:
    return ' ';
  case 0x3001: // 、
    return ',';
  case 0x3002: // 。
  case 0xff61:
    return '.';
  case 0x300c: // 「」『』
  case 0x300d:
  case 0x300e:
  case 0x300f:
  case 0x201c: // “”
  case 0x201d:
    return '"';
  case 0x2018: // ‘’
  case 0x2019:
    return '\'';
  case 0x3010: // 【】
    return '[';
  case 0x3011:
    return ']';
  case 0x300a: // 《》
    return '<';
  case 0x300b:
    return '>';
  case 0x2014: // —
  case 0x2013:
    return '-';
  case 0x00b7: // ·
  case 0x30fb:
    return '.';
  default:
    return c;
  }
}

bool is_cjk(char32_t c) {
  return (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf) ||
         (c >= 0xf900 && c <= 0xfaff) || (c >= 0x20000 && c <= 0x3134f) ||
         (c >= 0x3040 && c <= 0x30ff); // kana
}

// Letters, digits and ideographs: what a word must hold to be kept.
bool is_word_character(char32_t c) {
  // Setting bit 0x20 turns a capital into its small letter, so one range covers both cases.
  if (c < 0x80)
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  // Beyond ASCII the test lists what is not a word character; anything outside these ranges counts
  // as one, including letters of other scripts.
  const bool symbol = (c >= 0x2000 && c <= 0x2bff) || (c >= 0x3000 && c <= 0x303f) ||
                      (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xffef) || c == 0xfffd ||
                      (c >= 0x80 && c <= 0xbf) || c == 0xd7 || c == 0xf7;
  return !symbol;
}

} // namespace

namespace {

struct folded_word {
  std::vector<char32_t> text; // folded, without blanks
  bool has_word_character = false;
  bool all_cjk = false;
};

folded_word fold_word(std::string_view word) {
  folded_word out;
  out.all_cjk = true;
  for (char32_t c : code_points(word)) {
    // Folding must come before the tests: the middle dot 0x30fb lies in the kana range of is_cjk
    // and would pass as CJK if it were not a "." by then. The ideographic space likewise becomes a
    // blank and is dropped below.
    c = folded(c);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
      continue;
    out.has_word_character = out.has_word_character || is_word_character(c);
    out.all_cjk = out.all_cjk && is_cjk(c);
    out.text.push_back(c);
  }
  // A word with nothing left would otherwise still count as all CJK, as no character spoke against
  // it.
  out.all_cjk = out.all_cjk && !out.text.empty();
  return out;
}

} // namespace

std::vector<bool> words_kept(std::span<const read_word> words, float min_confidence) {
  std::vector<folded_word> folded_words;
  std::vector<bool> sure(words.size()), kept(words.size());
  // All words are judged on their own first, because the second pass looks at the neighbours on
  // both sides.
  for (std::size_t i = 0; i < words.size(); ++i) {
    folded_words.push_back(fold_word(words[i].text));
    sure[i] = folded_words[i].has_word_character && words[i].confidence >= min_confidence;
  }
  // Neighbours are looked up in sure, not in kept, so one doubtful word cannot carry the next.
  // With a minimum of 50, Chinese words read at 60, 30 and 30 give kept, kept, dropped: the third
  // has only a doubtful neighbour.
  for (std::size_t i = 0; i < words.size(); ++i)
    kept[i] = sure[i] || (folded_words[i].all_cjk && words[i].confidence >= min_confidence / 2 &&
                          ((i > 0 && sure[i - 1]) || (i + 1 < words.size() && sure[i + 1])));
  return kept;
}

std::string normalise_reading(std::span<const read_word> words, float min_confidence) {
  const std::vector<bool> kept = words_kept(words, min_confidence);
  std::vector<char32_t> text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!kept[i])
      continue;
    const std::vector<char32_t> word = fold_word(words[i].text).text;
    // front() is valid because a kept word has at least one character left: a sure one holds a
    // word character, and all_cjk is false for an empty one. "你", "好", "OK" become "你好 OK".
    if (!text.empty() && !(is_cjk(text.back()) && is_cjk(word.front())))
      text.push_back(' ');
    text.insert(text.end(), word.begin(), word.end());
  }
  std::string out;
  for (char32_t c : text)
    append_utf8(out, c);
  return out;
}

} // namespace meme::words
