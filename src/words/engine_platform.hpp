#pragma once

#include <filesystem>

// What differs between systems for the reading engine (posix/, win32/: CMake picks one).
namespace meme::words {

// Where the engine's text models are: Debian's folder on Linux, a "tessdata" folder beside the
// program on Windows.
[[nodiscard]] std::filesystem::path default_model_dir();

// Keeps the engine's work on the calling thread, the equivalent of OMP_THREAD_LIMIT=1 for it:
// the engine's OpenMP would otherwise start a team of threads on every worker that reads. Called
// on each thread before it reads (the setting is the thread's own).
void limit_engine_threads();

// Where the engine's diagnostics go, so that none reach the program's output.
[[nodiscard]] const char *engine_log_sink();

} // namespace meme::words
