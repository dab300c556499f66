#include "words/engine_platform.hpp"

#include <omp.h>

#include <cstdlib>

namespace meme::words {

std::filesystem::path default_model_dir() {
  return "/usr/share/tesseract-ocr/5/tessdata"; // tesseract-ocr-chi-sim, tesseract-ocr-eng
}

void limit_engine_threads() {
  // For any OpenMP runtime started after this; libgomp has read its environment when it was
  // loaded with the program, so its thread limit is set through its interface as well: no
  // region of the engine is run by more than the thread that calls it.
  setenv("OMP_THREAD_LIMIT", "1", 0);
  omp_set_max_active_levels(0);
}

const char *engine_log_sink() {
  return "/dev/null";
}

} // namespace meme::words
