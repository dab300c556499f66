#include "commands/recently_sent.hpp"

#include "commands/app_data_file.hpp"
#include "core/file_io.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace meme {

namespace {

constexpr std::string_view file_name = "recent.json";
constexpr std::string_view key = "recent";

// Commands run on several workers at once: a copy and a rename must not lose each other's change.
std::mutex list_lock;

using path_list = std::vector<std::string>;

// The stored entries, each once, in order. The list is a convenience: a damaged file gives
// nothing rather than an error, and the next change replaces it (kept beside as .damaged).
result<path_list> read_list(app_handle &app) {
  if (auto dir = app.app_data_dir(); !dir)
    return fail(prefixed("Failed to get app data dir: ")(dir.error()));
  path_list paths;
  auto document = read_app_data_file(app, file_name, "recently sent pictures");
  if (!document || !document.value() || !document.value()->is_object())
    return paths;
  const auto &doc = *document.value();
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_array())
    return paths;
  for (const auto &element : *it) {
    if (!element.is_string())
      continue;
    auto path = element.get<std::string>();
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(std::move(path));
  }
  return paths;
}

void keep_existing(path_list &paths) {
  std::erase_if(paths, [](const std::string &path) { return !query_path(path); });
  if (paths.size() > recently_sent_limit)
    paths.resize(recently_sent_limit);
}

result<void> write_list(app_handle &app, const path_list &paths) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document[key] = paths;
  return write_app_data_file(app, file_name, "recently sent pictures", document);
}

} // namespace

result<std::vector<std::string>> load_recently_sent(app_handle &app) {
  std::lock_guard hold(list_lock);
  auto paths = read_list(app);
  if (paths)
    keep_existing(paths.value());
  return paths;
}

result<void> record_recently_sent(app_handle &app, const std::string &path) {
  std::lock_guard hold(list_lock);
  auto paths = read_list(app);
  if (!paths)
    return failure{paths.error()};
  auto &list = paths.value();
  std::erase(list, path);
  list.insert(list.begin(), path);
  keep_existing(list);
  return write_list(app, list);
}

result<void> recently_sent_renamed(app_handle &app, const std::vector<picture_rename> &renames) {
  std::lock_guard hold(list_lock);
  auto paths = read_list(app);
  if (!paths)
    return failure{paths.error()};
  auto &list = paths.value();
  bool changed = false;
  for (const auto &[old_path, new_path] : renames) {
    const auto it = std::find(list.begin(), list.end(), old_path);
    if (old_path == new_path || it == list.end())
      continue;
    *it = new_path;
    // the new name cannot be listed too unless a file came back under it: keep the first entry
    const auto first = std::find(list.begin(), list.end(), new_path);
    list.erase(std::remove(std::next(first), list.end(), new_path), list.end());
    changed = true;
  }
  return changed ? write_list(app, list) : result<void>{};
}

result<void> recently_sent_renamed(app_handle &app, const std::string &old_path,
                                   const std::string &new_path) {
  return recently_sent_renamed(app, std::vector<picture_rename>{{old_path, new_path}});
}

} // namespace meme
