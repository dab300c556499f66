#include "words/words_reader.hpp"

#include "core/regular_file.hpp"
#include "media/first_frame.hpp"
#include "words/reading_text.hpp"
#include "words/tesseract_engine.hpp"

namespace meme::words {

namespace {

// How much a reading is worth: the confidence of the characters kept, so that a long reading
// is not beaten by one confident stray letter.
struct scored_reading {
  std::string text;
  float confidence = 0;
  double weight = 0;
};

scored_reading score(const std::vector<read_word> &words) {
  scored_reading out{normalise_reading(words), 0, 0};
  double sum = 0, count = 0;
  for (const read_word &word : words) {
    if (word.confidence < min_word_confidence)
      continue;
    const std::vector<read_word> one{word};
    const double n = static_cast<double>(normalise_reading(one).size());
    sum += word.confidence * n;
    count += n;
  }
  if (count > 0)
    out.confidence = static_cast<float>(sum / count);
  out.weight = out.confidence * std::min(count, 12.0);
  return out;
}

} // namespace

words_reader::words_reader(std::filesystem::path model_dir)
    : m_engine(std::make_unique<tesseract_engine>(model_dir)) {}
words_reader::~words_reader() = default;
words_reader::words_reader(words_reader &&) noexcept = default;
words_reader &words_reader::operator=(words_reader &&) noexcept = default;

result<picture_reading> words_reader::read(const std::string &path) {
  if (!m_engine->error().empty())
    return fail(m_engine->error());
  auto opened = open_regular_file(path);
  if (!opened)
    return fail(opened.error);
  auto picture = media::decode_first_frame_within(path, opened.file, reading_side);
  if (!picture)
    return fail(std::move(picture).error());
  return read_image(picture.value());
}

result<picture_reading> words_reader::read_image(const media::rgba_image &picture) {
  if (!m_engine->error().empty())
    return fail(m_engine->error());
  std::vector<reading_variant> variants = reading_variants(picture);
  scored_reading best;
  for (const reading_variant &variant : variants) {
    scored_reading reading = score(m_engine->read(variant.image));
    if (reading.weight > best.weight)
      best = std::move(reading);
  }
  if (m_keep_variants)
    m_variants = std::move(variants);
  return picture_reading{std::move(best.text), best.confidence};
}

} // namespace meme::words
