#include "commands/folder_changes.hpp"

#include "commands/folder_facts.hpp"
#include "commands/scan_folder.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/json_text.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace meme {

namespace {

using nlohmann::ordered_json;

// The names scan_folder lists, by their text alone.
bool is_listable_name(std::string_view name) {
  return is_picture_name(name) && is_utf8(name);
}

// What scan_folder's listing keeps of an entry of that name: anything but a folder, links
// followed; an entry that cannot be queried is left out as the listing leaves it.
bool is_listed_entry(const std::string &path) {
  const auto info = query_path(path);
  return info && !info->is_directory;
}

ordered_json record_json(const meme_file &f) {
  ordered_json record;
  record["name"] = f.name;
  record["path"] = f.path;
  record["is_tagged"] = f.is_tagged;
  record["tags"] = f.tags;
  return record;
}

} // namespace

folder_change_batches::folder_change_batches(std::string folder_path, batch_limits limits,
                                             listed_check is_listed)
    : m_folder(std::move(folder_path)), m_prefix(folder_prefix(m_folder)), m_limits(limits),
      m_is_listed(is_listed ? std::move(is_listed) : listed_check(is_listed_entry)),
      m_facts(find_folder_facts(m_folder)) {
  if (m_facts)
    m_facts->watch_began();
}

folder_change_batches::~folder_change_batches() {
  if (m_facts)
    m_facts->watch_ended();
}

folder_change_batches::taken_batch::taken_batch(const folder_change_batches &from, batch taken)
    : m_folder(from.m_folder), m_prefix(from.m_prefix), m_is_listed(from.m_is_listed),
      m_batch(std::move(taken)), m_facts(from.m_facts) {}

bool folder_change_batches::is_closed(const batch &b) const {
  return b.rescan || b.entries.size() >= m_limits.most_names || &b != &m_batches.back();
}

folder_change_batches::batch &folder_change_batches::open_batch(clock::time_point now) {
  if (m_batches.empty() || is_closed(m_batches.back()))
    m_batches.push_back(batch{now, false, {}, {}});
  return m_batches.back();
}

folder_change_batches::entry &folder_change_batches::touch(batch &b, const std::string &name,
                                                           bool made) {
  auto [it, added] = b.index.try_emplace(name, b.entries.size());
  if (added)
    b.entries.push_back(entry{name, false, made, std::nullopt, false});
  return b.entries[it->second];
}

void folder_change_batches::note(const folder_notice &notice, clock::time_point now) {
  using kind = folder_notice::kind;
  if (m_facts) {
    // before any batching: the index asks each name again before it answers for it
    if (notice.what == kind::overflow)
      m_facts->notices_lost();
    if (is_picture_name(notice.name))
      m_facts->noticed(notice.name);
    if (notice.what == kind::renamed && is_picture_name(notice.new_name))
      m_facts->noticed(notice.new_name);
  }
  if (notice.what == kind::overflow) {
    // what waits was read before the loss: the rescan that replaces it reads the folder afresh
    m_batches.clear();
    m_batches.push_back(batch{now, true, {}, {}});
    return;
  }
  if (notice.what == kind::changed) {
    // A write to a picture that a batch still waiting names joins that batch, which reads the
    // picture when it leaves: a copy that fills batches costs no names in the next one.
    for (auto it = m_batches.rbegin(); it != m_batches.rend(); ++it) {
      if (auto found = it->index.find(notice.name); found != it->index.end()) {
        if (entry &e = it->entries[found->second]; e.present)
          e.changed = true;
        return;
      }
    }
  }
  batch &b = open_batch(now);
  switch (notice.what) {
  case kind::created:
  case kind::moved_in: {
    entry &e = touch(b, notice.name, notice.what == kind::created);
    e.present = true;
    e.origin.reset();
    e.changed = false; // a new file: "added" carries its content
    break;
  }
  case kind::deleted:
  case kind::moved_out: {
    entry &e = touch(b, notice.name, false);
    e.present = false;
    e.origin.reset();
    e.changed = false;
    break;
  }
  case kind::renamed: {
    // the moved file keeps the name it had when the batch opened, however often it moves on
    std::optional<std::string> origin;
    bool written = false;
    if (auto it = b.index.find(notice.name); it == b.index.end()) {
      origin = notice.name;
    } else if (const entry &old = b.entries[it->second]; old.present) {
      origin = old.origin;
      written = old.changed;
    }
    entry &old = touch(b, notice.name, false);
    old.present = false;
    old.origin.reset();
    old.changed = false;
    entry &moved = touch(b, notice.new_name, false);
    moved.present = true;
    moved.origin = std::move(origin);
    moved.changed = written;
    break;
  }
  case kind::changed: {
    // no batch that waits names it: the file the page has under this name, written
    entry &e = touch(b, notice.name, false);
    e.present = true;
    e.origin = notice.name;
    e.changed = true;
    break;
  }
  case kind::overflow:
    break;
  }
}

std::optional<folder_change_batches::clock::time_point> folder_change_batches::due() const {
  if (m_batches.empty())
    return std::nullopt;
  const batch &next = m_batches.front();
  auto ready = is_closed(next) ? next.opened : next.opened + m_limits.delay;
  if (m_last_sent)
    ready = std::max(ready, *m_last_sent + m_limits.delay);
  return ready;
}

std::optional<folder_change_batches::taken_batch>
folder_change_batches::take_due_batch(clock::time_point now) {
  if (m_batches.empty() || now < *due())
    return std::nullopt;
  taken_batch taken(*this, std::move(m_batches.front()));
  m_batches.pop_front();
  return taken;
}

void folder_change_batches::sent(clock::time_point now) {
  m_last_sent = now;
}

std::optional<std::string> folder_change_batches::take_due(clock::time_point now) {
  while (auto taken = take_due_batch(now)) {
    std::string detail = taken->read();
    if (detail.empty())
      continue;
    sent(now);
    return detail;
  }
  return std::nullopt;
}

std::string folder_change_batches::taken_batch::read() const {
  if (m_facts)
    m_facts->check_noticed();
  const batch &b = m_batch;
  ordered_json detail;
  detail["folder"] = m_folder;
  if (b.rescan) {
    detail["rescan"] = true;
    return detail.dump();
  }
  std::vector<bool> listed(b.entries.size());
  for (std::size_t i = 0; i < b.entries.size(); ++i) {
    const entry &e = b.entries[i];
    listed[i] = e.present && is_listable_name(e.name) && m_is_listed(m_prefix + e.name);
  }
  ordered_json renamed = ordered_json::array();
  ordered_json removed = ordered_json::array();
  ordered_json added = ordered_json::array();
  ordered_json changed = ordered_json::array();
  std::unordered_set<std::string_view> moved_away; // origins that a rename carries
  for (std::size_t i = 0; i < b.entries.size(); ++i) {
    const entry &e = b.entries[i];
    if (!listed[i])
      continue;
    if (e.origin == e.name) { // under the name it had
      if (e.changed)
        changed.push_back(m_prefix + e.name);
      continue;
    }
    auto record = record_json(picture_record(m_prefix, e.name));
    if (e.origin && is_listable_name(*e.origin)) {
      moved_away.insert(*e.origin);
      renamed.push_back({{"from", m_prefix + *e.origin}, {"to", std::move(record)}});
      if (e.changed)
        changed.push_back(m_prefix + e.name);
    } else {
      added.push_back(std::move(record));
    }
  }
  for (std::size_t i = 0; i < b.entries.size(); ++i) {
    const entry &e = b.entries[i];
    if (listed[i] || e.made_here || !is_listable_name(e.name) || moved_away.contains(e.name))
      continue;
    removed.push_back(m_prefix + e.name);
  }
  if (renamed.empty() && removed.empty() && added.empty() && changed.empty())
    return {};
  detail["renamed"] = std::move(renamed);
  detail["removed"] = std::move(removed);
  detail["added"] = std::move(added);
  detail["changed"] = std::move(changed);
  return detail.dump();
}

} // namespace meme
