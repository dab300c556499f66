#include "commands/send_counts.hpp"

#include "commands/app_data_file.hpp"
#include "core/file_io.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

namespace meme {

namespace {

constexpr std::string_view file_name = "send_counts.json";
constexpr std::string_view what = "send counts";
constexpr std::string_view key = "counts";

// A copy and a rename run on different workers: neither may lose the other's change.
std::mutex counts_lock;

using counts = std::vector<send_count>;

struct stored_counts {
  counts entries;
  // present but not of this form: kept beside before it is written over
  bool malformed = false;
};

result<stored_counts> read_counts(app_handle &app) {
  if (auto dir = app.app_data_dir(); !dir)
    return fail(prefixed("Failed to get app data dir: ")(dir.error()));
  stored_counts stored;
  auto document = read_app_data_file(app, file_name, what);
  // a file that does not read is kept aside by the write itself
  if (!document || !document.value())
    return stored;
  const auto &doc = *document.value();
  const auto it = doc.is_object() ? doc.find(key) : doc.end();
  if (it == doc.end() || !it->is_object()) {
    stored.malformed = true;
    return stored;
  }
  for (const auto &[path, value] : it->items()) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() == 0 || path.empty())
      continue;
    stored.entries.push_back({path, value.get<std::uint64_t>()});
  }
  return stored;
}

// Within the limit: first the pictures that are gone, then the least sent (the oldest entry of
// equal counts first), never the picture just sent, or a new one could never come in.
void keep_within_limit(counts &entries, const std::string &sent) {
  if (entries.size() <= send_counts_limit)
    return;
  std::erase_if(entries, [](const send_count &entry) { return !query_path(entry.path); });
  while (entries.size() > send_counts_limit) {
    auto least = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->path != sent && (least == entries.end() || it->count < least->count))
        least = it;
    entries.erase(least);
  }
}

result<void> write_counts(app_handle &app, const stored_counts &stored) {
  if (stored.malformed)
    if (auto kept = keep_app_data_file(app, file_name); !kept)
      return kept.transform_error(prefixed("Failed to write send counts: "));
  nlohmann::ordered_json entries = nlohmann::ordered_json::object();
  for (const auto &[path, count] : stored.entries)
    entries[path] = count;
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document[key] = std::move(entries);
  return write_app_data_file(app, file_name, what, document);
}

} // namespace

result<std::vector<send_count>> load_send_counts(app_handle &app) {
  std::lock_guard hold(counts_lock);
  return read_counts(app).transform(
      [](stored_counts &&stored) { return std::move(stored.entries); });
}

result<void> count_sent(app_handle &app, const std::string &path) {
  std::lock_guard hold(counts_lock);
  auto stored = read_counts(app);
  if (!stored)
    return failure{stored.error()};
  auto &entries = stored.value().entries;
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const send_count &entry) { return entry.path == path; });
  if (it == entries.end())
    entries.push_back({path, 1});
  else if (it->count < std::numeric_limits<std::uint32_t>::max())
    ++it->count;
  keep_within_limit(entries, path);
  return write_counts(app, stored.value());
}

result<void> send_counts_renamed(app_handle &app, const std::vector<picture_rename> &renames) {
  std::lock_guard hold(counts_lock);
  auto stored = read_counts(app);
  if (!stored)
    return failure{stored.error()};
  auto &entries = stored.value().entries;
  std::vector<send_count> moving;
  for (const auto &[old_path, new_path] : renames) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const send_count &entry) { return entry.path == old_path; });
    if (old_path == new_path || it == entries.end())
      continue;
    moving.push_back({new_path, it->count});
    entries.erase(it);
  }
  if (moving.empty())
    return {};
  for (auto &moved : moving) {
    // a count under the new name was a file gone from there: the picture that came brings its own
    std::erase_if(entries, [&](const send_count &entry) { return entry.path == moved.path; });
    entries.push_back(std::move(moved));
  }
  return write_counts(app, stored.value());
}

} // namespace meme
