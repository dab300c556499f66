/*
 * Keeps the indexes of recently opened folders in one list, guarded by one mutex and ordered by
 * last opening. Opening a folder moves or adds its index at the end and may push out the oldest.
 * The two lookups leave the order alone, so finding an index doesn't delay its removal.
 */
#include "facts/facts_registry.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace meme {

namespace {

constexpr std::size_t folders_kept = 4;
std::mutex registry_mutex;
// newest at the end
std::vector<std::shared_ptr<picture_facts_index>> registry;

} // namespace

std::shared_ptr<picture_facts_index>
open_picture_facts(const std::string &folder, std::optional<std::filesystem::path> file,
                   const folder_lister &lister) {
  std::lock_guard held(registry_mutex);
  const auto found = std::find_if(registry.begin(), registry.end(),
                                  [&](const auto &index) { return index->folder() == folder; });
  if (found != registry.end()) {
    // With A, B, C, D held, opening B leaves A, C, D, B; `file` and `lister` go unused here.
    std::rotate(found, found + 1, registry.end());
    return registry.back();
  }
  registry.push_back(std::make_shared<picture_facts_index>(folder, std::move(file), lister));
  if (registry.size() > folders_kept) {
    // Saved before the list lets go of it; a reader still holding the pointer keeps the index
    // alive.
    registry.front()->save();
    registry.erase(registry.begin());
  }
  return registry.back();
}

std::shared_ptr<picture_facts_index> find_picture_facts(const std::string &folder) {
  std::lock_guard held(registry_mutex);
  const auto found = std::find_if(registry.begin(), registry.end(),
                                  [&](const auto &index) { return index->folder() == folder; });
  return found != registry.end() ? *found : nullptr;
}

facts_of_path find_picture_facts_of(std::string_view path) {
  std::lock_guard held(registry_mutex);
  for (const auto &index : registry) {
    const std::string &prefix = index->prefix();
    // Strictly longer, so the name is never empty.
    if (path.size() > prefix.size() && path.starts_with(prefix)) {
      const std::string_view name = path.substr(prefix.size());
      // A separator left in the name means a subfolder, which may have its own index further on.
      if (name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos)
        return {index, name};
    }
  }
  return {};
}

} // namespace meme
