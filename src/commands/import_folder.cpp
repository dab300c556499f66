/*
 * Copies the pictures found below a source folder into a collection folder: walk_pictures first
 * lists them all, then import_pictures takes them chunk by chunk, with progress reported for both
 * phases. The chunks' results add up in one outcome, which is also returned when a stop ends the
 * run early. The app's variant is stopped through a shared counter that a newer import or a cancel
 * raises.
 */
#include "commands/import_folder.hpp"

#include "commands/import_pictures.hpp"
#include "core/file_io.hpp"
#include "core/local_time.hpp"
#include "core/path_style.hpp"

#include <algorithm>
#include <atomic>
#include <span>
#include <unordered_set>

namespace meme {

namespace {

class folder_import {
public:
  folder_import(const std::string &folder, const std::tm &now, const folder_import_options &options)
      : m_folder(folder), m_now(now), m_options(options),
        m_meter(options.progress, options.progress_interval) {}

  result<folder_import_outcome> run(const std::string &source) {
    if (!folder_there())
      return fail("文件夹不存在");
    m_meter.start("list", 0);
    auto found = walk_pictures(source, m_folder, m_options.stopped, m_options.limits);
    if (!found)
      return fail(found.error());
    walk_found &walked = found.value();
    m_outcome.refused = std::move(walked.refused);
    m_outcome.skipped = walked.skipped;
    m_outcome.truncated = walked.truncated;
    m_meter.end(walked.files.size());
    // A stopped walk still succeeds with the files it had found, so the question is put again here
    // before a partial list is copied.
    if (stopped()) {
      m_outcome.stopped = true;
      return std::move(m_outcome);
    }

    const std::span<const std::string> files = walked.files;
    // At least 1: with 0 the loop below would never advance.
    const std::size_t chunk = std::max<std::size_t>(m_options.chunk, 1);
    m_meter.start("copy", files.size());
    for (std::size_t at = 0; at < files.size(); at += chunk) {
      if (stopped()) {
        m_outcome.stopped = true;
        break;
      }
      // Gone midway (unmounted, removed): nothing more is written anywhere.
      if (!folder_there())
        return fail("文件夹不存在");
      // The last chunk may be shorter: 250 files in chunks of 100 go as 100, 100 and 50, and the
      // meter steps to 100, 200 and 250.
      keep(files.subspan(at, std::min(chunk, files.size() - at)));
      m_meter.step(std::min(at + chunk, files.size()));
    }
    if (!m_outcome.stopped)
      m_meter.end(files.size());
    return std::move(m_outcome);
  }

private:
  [[nodiscard]] bool folder_there() const {
    const auto info = query_path(m_folder);
    return info && info->is_directory;
  }
  [[nodiscard]] bool stopped() const { return m_options.stopped && m_options.stopped(); }

  void keep(std::span<const std::string> files) {
    picture_sources sources;
    sources.files.assign(files.begin(), files.end());
    auto kept = import_pictures(m_folder, sources, m_now);
    if (kept) {
      take(kept.value());
      return;
    }
    // Nothing of the chunk was kept, and the joined reasons cannot be told apart: each file
    // again on its own says which failed why (nothing was written, so nothing is written twice).
    for (const std::string &file : files) {
      sources.files.assign(1, file);
      if (auto one = import_pictures(m_folder, sources, m_now))
        take(one.value());
      else
        m_outcome.refused.push_back(std::move(one).error().message);
    }
  }

  // Adds one import's result to the totals. `added` and `identities` grow together, so equal
  // indexes belong to the same file.
  void take(const import_outcome &kept) {
    for (const std::string &path : kept.added) {
      // Asked at once: the file was made a moment ago and the undo must know it for that file.
      const auto identity = identity_of(path);
      if (!identity) {
        m_outcome.refused.push_back("新添加的图片已被其他程序移走");
        continue;
      }
      m_added.insert(path);
      m_outcome.added.push_back(path);
      m_outcome.identities.push_back(*identity);
    }
    // Runs after the loop above, so a path this run has added, even in this very chunk, counts as
    // repeated; other matches were in the folder before and count as existing.
    for (const std::string &same : kept.existing)
      ++(m_added.contains(same) ? m_outcome.repeated : m_outcome.existing);
    m_outcome.refused.insert(m_outcome.refused.end(), kept.refused.begin(), kept.refused.end());
  }

  // References to the caller's arguments: the object must not outlive the import_folder call that
  // creates it.
  const std::string &m_folder;
  const std::tm &m_now;
  const folder_import_options &m_options;
  progress_meter m_meter;
  std::unordered_set<std::string> m_added;
  folder_import_outcome m_outcome;
};

std::atomic<std::uint64_t> newest_import{0};

} // namespace

result<folder_import_outcome> import_folder(const std::string &folder, const std::string &source,
                                            const std::tm &now,
                                            const folder_import_options &options) {
  if (folder.empty() || folder.find('\0') != std::string::npos)
    return fail("文件夹不存在");
  // a relative path would be read against wherever the process happens to stand
  if (!is_absolute_path(source))
    return fail("要导入的文件夹不存在");
  return folder_import(folder, now, options).run(source);
}

result<folder_import_outcome> import_folder(app_handle &app, const std::string &folder,
                                            const std::string &source) {
  // Each import takes its own number: if this one gets 1, a cancel or another import makes the
  // counter 2, and `stopped` turns true for good.
  const std::uint64_t mine = ++newest_import;
  folder_import_options options;
  options.stopped = [mine] { return newest_import.load() != mine; };
  options.progress = [&app](const duplicates_progress &p) {
    app.send_event(import_folder_progress_event, duplicates_progress_json(p));
  };
  return import_folder(folder, source, local_time_now(), options);
}

// Takes effect when the running import next asks, so a chunk already begun is finished. With none
// running it does no harm, as the next import takes a higher number.
void cancel_import_folder() {
  ++newest_import;
}

std::optional<std::string> pick_import_folder(app_handle &app) {
  return app.pick_folder(std::nullopt);
}

} // namespace meme
