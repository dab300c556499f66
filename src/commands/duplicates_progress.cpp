/*
 * Turns a progress report into compact JSON text, its keys in the order written here.
 */
#include "commands/duplicates_progress.hpp"

#include <nlohmann/json.hpp>

namespace meme {

std::string duplicates_progress_json(const duplicates_progress &progress) {
  return nlohmann::ordered_json{
      {"phase", std::string(progress.phase)}, {"done", progress.done}, {"total", progress.total}}
      .dump();
}

} // namespace meme
