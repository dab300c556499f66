#pragma once

#include "core/result.hpp"
#include "words/reading_text.hpp"
#include "words/reading_variants.hpp"

#include <filesystem>
#include <memory>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace meme::words {

// The language read: simplified Chinese, whose model knows Latin letters and digits too. With
// English added the engine read fewer of the benchmark's captions, more slowly.
inline constexpr const char *reading_languages = "chi_sim";

// One Tesseract engine with its models loaded. Not thread-safe: one per worker thread.
class tesseract_engine {
public:
  explicit tesseract_engine(const std::filesystem::path &model_dir);
  ~tesseract_engine();
  tesseract_engine(const tesseract_engine &) = delete;
  tesseract_engine &operator=(const tesseract_engine &) = delete;

  // Why the models could not be loaded, or empty.
  [[nodiscard]] const std::string &error() const { return m_error; }

  // The words of the image, in reading order.
  [[nodiscard]] std::vector<read_word> read(const grey_image &image);

  // The engine itself, for the benchmark's bare loop.
  [[nodiscard]] tesseract::TessBaseAPI &api() { return *m_api; }

private:
  std::unique_ptr<tesseract::TessBaseAPI> m_api;
  std::string m_error;
};

} // namespace meme::words
