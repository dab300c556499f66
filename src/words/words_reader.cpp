#include "words/words_reader.hpp"

#include "core/regular_file.hpp"
#include "media/first_frame.hpp"
#include "words/reading_text.hpp"
#include "words/tesseract_engine.hpp"

#include <exception>

namespace meme::words {

namespace {

// How much a reading is worth: the mean confidence of every word that has a letter, kept or
// not (a reading of a picture's shapes has many doubtful words), times a share that grows with
// the characters kept, so that one confident stray letter does not beat a caption.
struct scored_reading {
  std::string text;
  float confidence = 0; // of the words kept
  double weight = 0;
};

scored_reading score(const std::vector<read_word> &words) {
  scored_reading out{normalise_reading(words), 0, 0};
  const std::vector<bool> kept = words_kept(words);
  double all_sum = 0, all_count = 0, kept_sum = 0, kept_count = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::vector<read_word> one{words[i]};
    const auto n = static_cast<double>(normalise_reading(one, 0).size());
    all_sum += words[i].confidence * n, all_count += n;
    if (kept[i])
      kept_sum += words[i].confidence * n, kept_count += n;
  }
  if (kept_count > 0) {
    out.confidence = static_cast<float>(kept_sum / kept_count);
    // Counted in bytes: a CJK character is three, a Latin letter one.
    out.weight = all_sum / all_count * kept_count / (kept_count + 3);
  }
  return out;
}

} // namespace

words_reader::words_reader(std::filesystem::path model_dir)
    : m_engine(std::make_unique<tesseract_engine>(model_dir)) {}
words_reader::~words_reader() = default;
words_reader::words_reader(words_reader &&) noexcept = default;
words_reader &words_reader::operator=(words_reader &&) noexcept = default;

bool words_reader::models_loaded() const {
  return m_engine->error().empty();
}

result<picture_reading> words_reader::read(const std::string &path) {
  if (!m_engine->error().empty())
    return fail(m_engine->error());
  auto opened = open_regular_file(path);
  if (!opened)
    return fail(opened.error);
  // Out of memory is possible for a large picture, on a worker where nothing else catches it.
  auto picture = [&]() -> result<media::rgba_image> {
    try {
      return media::decode_first_frame_within(path, opened.file, reading_side);
    } catch (const std::exception &e) {
      return fail(std::string("The picture could not be decoded: ") + e.what());
    }
  }();
  if (!picture)
    return fail(std::move(picture).error());
  return read_image(picture.value());
}

result<picture_reading> words_reader::read_image(const media::rgba_image &picture) {
  if (!m_engine->error().empty())
    return fail(m_engine->error());
  try {
    return read_variants(picture);
  } catch (const std::exception &e) {
    return fail(std::string("The words could not be read: ") + e.what());
  }
}

result<picture_reading> words_reader::read_variants(const media::rgba_image &picture) {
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
