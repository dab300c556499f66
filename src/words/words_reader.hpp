#pragma once

#include "core/result.hpp"
#include "media/picture.hpp"
#include "words/engine_platform.hpp"
#include "words/reading_variants.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace meme::words {

// The words a picture shows, normalised (normalise_reading); empty when it shows none.
struct picture_reading {
  std::string text;
  float confidence = 0; // of the reading kept, 0 to 100
};

// The longer side pictures are read within: a large photo is reduced while it is decoded, and
// its captions stay tall enough to read.
inline constexpr std::uint32_t reading_side = 1280;

class tesseract_engine;

// Reads the words in pictures, one engine of its own: not thread-safe, one per worker thread.
class words_reader {
public:
  explicit words_reader(std::filesystem::path model_dir = default_model_dir());
  ~words_reader();
  words_reader(words_reader &&) noexcept;
  words_reader &operator=(words_reader &&) noexcept;

  // The words of the picture at `path`, opened as open_regular_file opens it and decoded within
  // reading_side (a GIF's or an animated WebP's first frame). An error for what is no picture
  // or cannot be read, and when the models could not be loaded.
  [[nodiscard]] result<picture_reading> read(const std::string &path);

  // Whether the models were loaded; without them every read fails, so that a caller keeping
  // readings can tell a reader that cannot read from a picture that shows nothing.
  [[nodiscard]] bool models_loaded() const;

  // The same on decoded pixels.
  [[nodiscard]] result<picture_reading> read_image(const media::rgba_image &picture);

  // The variants the last read showed the engine, kept when asked (for the benchmark).
  void keep_variants(bool keep) { m_keep_variants = keep; }
  [[nodiscard]] const std::vector<reading_variant> &last_variants() const { return m_variants; }

private:
  [[nodiscard]] result<picture_reading> read_variants(const media::rgba_image &picture);

  std::unique_ptr<tesseract_engine> m_engine;
  bool m_keep_variants = false;
  std::vector<reading_variant> m_variants;
};

} // namespace meme::words
