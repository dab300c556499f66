#include "words/engine_platform.hpp"

#include <windows.h>

#include <string>

namespace meme::words {

std::filesystem::path default_model_dir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0)
      return L"tessdata";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path() / L"tessdata";
}

void limit_engine_threads() {
  // The engine is cross-built for Windows without OpenMP: it never starts threads of its own.
}

const char *engine_log_sink() {
  return "NUL";
}

} // namespace meme::words
