/*
 * Asks each path's identity in turn, giving one slot per path so that callers can match by index.
 */
#include "commands/identify_files.hpp"

namespace meme {

std::vector<std::optional<file_identity>> identify_files(std::span<const std::string> file_paths) {
  std::vector<std::optional<file_identity>> identities;
  identities.reserve(file_paths.size());
  for (const auto &path : file_paths)
    identities.push_back(identity_of(path));
  return identities;
}

} // namespace meme
