#include "words/engine_platform.hpp"

#include <omp.h>

namespace meme::words {

std::filesystem::path default_model_dir() {
  return "/usr/share/tesseract-ocr/5/tessdata"; // tesseract-ocr-chi-sim, tesseract-ocr-eng
}

void limit_engine_threads() {
  // libgomp reads OMP_THREAD_LIMIT once, when it is loaded with the program, so setting it here
  // would be too late. With no active levels of parallelism every region the engine opens runs
  // on the thread that opens it; libgomp keeps this per thread.
  omp_set_max_active_levels(0);
}

const char *engine_log_sink() {
  return "/dev/null";
}

} // namespace meme::words
