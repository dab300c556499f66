#pragma once

#include <filesystem>

// What differs between systems for the reading engine (posix/, win32/: CMake picks one).
namespace meme::words {

// Where the engine's text models are: Debian's folder on Linux, a "tessdata" folder beside the
// program on Windows.
[[nodiscard]] std::filesystem::path default_model_dir();

// Keeps each engine to its own thread, before the first engine is made: the engine's OpenMP
// would otherwise start a team of threads per call on every worker that reads.
void limit_engine_threads();

// Where the engine's diagnostics go, so that none reach the program's output.
[[nodiscard]] const char *engine_log_sink();

} // namespace meme::words
