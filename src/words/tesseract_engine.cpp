/*
 * Runs Tesseract over one grey image at a time and returns its words with their confidences. The
 * constructor loads the models once and keeps the reason for a failure in m_error. After such a
 * failure read returns no words, as it does for an image without pixels or a failed recognition,
 * so only error() tells them apart.
 */
#include "words/tesseract_engine.hpp"

#include "core/native_path.hpp"
#include "words/engine_platform.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <fstream>
#include <iterator>

namespace meme::words {

namespace {

// The engine opens its models with the ANSI fopen on Windows: the path goes to it as UTF-8 and
// is read here, so a folder name outside the code page works.
bool read_model_file(const char *utf8_path, std::vector<char> *data) {
  std::ifstream in(path_from_utf8(utf8_path), std::ios::binary);
  if (!in)
    return false;
  data->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

} // namespace

tesseract_engine::tesseract_engine(const std::filesystem::path &model_dir) {
  m_api = std::make_unique<tesseract::TessBaseAPI>();
  m_api->SetVariable("debug_file", engine_log_sink());
  const std::string dir = path_to_utf8(model_dir) + "/";
  // The size 0 marks the first argument as a directory, not model data in memory.
  if (m_api->Init(dir.c_str(), 0, reading_languages, tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr,
                  nullptr, false, read_model_file) != 0) {
    m_error = "The text models could not be loaded from " + path_to_utf8(model_dir);
    return;
  }
  m_api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
}

tesseract_engine::~tesseract_engine() {
  if (m_api)
    m_api->End();
}

std::vector<read_word> tesseract_engine::read(const grey_image &image) {
  std::vector<read_word> words;
  if (!m_error.empty() || image.width == 0 || image.height == 0)
    return words;
  // Runs once in each thread, at its first read that gets this far.
  thread_local const bool limited = (limit_engine_threads(), true);
  (void)limited;
  // Rows are packed without padding: a 6 x 4 image needs 24 bytes.
  m_api->SetImage(image.pixels.data(), static_cast<int>(image.width),
                  static_cast<int>(image.height), 1, static_cast<int>(image.width));
  if (m_api->Recognize(nullptr) != 0)
    return words;
  std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
  if (!it)
    return words;
  // The iterator starts on the first word, so Next comes last.
  do {
    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
    if (text)
      words.push_back({text.get(), it->Confidence(tesseract::RIL_WORD)});
  } while (it->Next(tesseract::RIL_WORD));
  return words;
}

} // namespace meme::words
