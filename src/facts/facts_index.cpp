#include "facts/facts_index.hpp"

#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/thread_priority.hpp"
#include "facts/facts_file.hpp"

#include <algorithm>
#include <chrono>

namespace meme {

namespace {

constexpr std::chrono::seconds save_interval{30};

} // namespace

picture_facts_index::picture_facts_index(std::string folder,
                                         std::optional<std::filesystem::path> file,
                                         folder_lister lister, identity_query identity)
    : m_folder(std::move(folder)), m_prefix(folder_prefix(m_folder)), m_file(std::move(file)),
      m_lister(std::move(lister)),
      m_identity(identity ? std::move(identity) : identity_query(identity_of_target)) {
  if (!m_file)
    return;
  // What was kept is a starting point: no name of it is trusted before a refresh.
  lock held(m_mutex);
  for (picture_facts &f : read_facts_file(*m_file, m_folder))
    put(held, std::move(f));
  m_dirty = false;
}

picture_facts_index::~picture_facts_index() {
  {
    lock held(m_mutex);
    m_closing = true;
  }
  m_wake.notify_all();
  if (m_refresher.joinable())
    m_refresher.join();
}

void picture_facts_index::put(lock &, picture_facts facts) {
  m_dirty = true;
  ++m_generation;
  auto found = m_by_name.find(facts.name);
  if (found == m_by_name.end()) {
    m_by_size[facts.identity.size].push_back(facts.name);
    std::string name = facts.name;
    m_by_name.emplace(std::move(name), std::move(facts));
    return;
  }
  const std::uint64_t old_size = found->second.identity.size;
  if (old_size != facts.identity.size) {
    auto same = m_by_size.find(old_size);
    if (same != m_by_size.end()) {
      std::erase(same->second, found->first);
      if (same->second.empty())
        m_by_size.erase(same);
    }
    m_by_size[facts.identity.size].push_back(found->first);
  }
  found->second = std::move(facts);
}

void picture_facts_index::erase(lock &, const std::string &name) {
  const auto found = m_by_name.find(name);
  if (found == m_by_name.end())
    return;
  m_dirty = true;
  auto same = m_by_size.find(found->second.identity.size);
  if (same != m_by_size.end()) {
    std::erase(same->second, name);
    if (same->second.empty())
      m_by_size.erase(same);
  }
  m_by_name.erase(found);
}

void picture_facts_index::watch_began() {
  {
    lock held(m_mutex);
    m_watching = true;
    m_verified = false;
    ++m_epoch;
  }
  request_refresh();
}

void picture_facts_index::watch_ended() {
  lock held(m_mutex);
  m_watching = false;
  m_verified = false;
  ++m_epoch;
}

void picture_facts_index::notices_lost() {
  {
    lock held(m_mutex);
    m_verified = false;
    ++m_epoch;
  }
  request_refresh();
}

void picture_facts_index::noticed(std::string_view name) {
  // the window's thread: never behind a refresh's hold of the facts
  lock held(m_noticed_mutex);
  m_noticed.emplace(name);
}

bool picture_facts_index::is_noticed(const std::string &name) const {
  lock held(m_noticed_mutex);
  return m_noticed.contains(name);
}

void picture_facts_index::carry_content(lock &, const std::vector<picture_facts> &gone,
                                        const std::vector<std::string> &fresh) {
  // A name gone and a name come with the very same file: a rename, which keeps what was read.
  for (const std::string &name : fresh) {
    const auto found = m_by_name.find(name);
    if (found == m_by_name.end())
      continue;
    picture_facts &f = found->second;
    for (const picture_facts &old : gone)
      if (old.identity == f.identity) {
        f.width = old.width;
        f.height = old.height;
        f.hashed = old.hashed;
        f.look_hash = old.look_hash;
        f.words = old.words;
        break;
      }
  }
}

void picture_facts_index::check_names(const std::vector<std::string> &names) {
  std::vector<std::optional<file_identity>> identities;
  identities.reserve(names.size());
  for (const std::string &name : names)
    identities.push_back(m_identity(m_prefix + name));
  lock held(m_mutex);
  std::vector<picture_facts> gone;
  std::vector<std::string> fresh;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // noticed again meanwhile: it stays to be asked
    if (is_noticed(names[i]))
      continue;
    const auto found = m_by_name.find(names[i]);
    if (!identities[i]) {
      if (found != m_by_name.end()) {
        gone.push_back(found->second);
        erase(held, names[i]);
      }
      continue;
    }
    if (found != m_by_name.end() && found->second.identity == *identities[i])
      continue;
    if (found != m_by_name.end())
      gone.push_back(found->second); // another file under the name: its facts may move on
    picture_facts f;
    f.name = names[i];
    f.identity = *identities[i];
    put(held, std::move(f));
    fresh.push_back(names[i]);
  }
  carry_content(held, gone, fresh);
}

void picture_facts_index::check_noticed() {
  std::vector<std::string> names;
  {
    lock held(m_noticed_mutex);
    names.assign(m_noticed.begin(), m_noticed.end());
    m_noticed.clear();
  }
  if (!names.empty())
    check_names(names);
}

void picture_facts_index::request_refresh() {
  {
    lock held(m_mutex);
    if (m_closing)
      return;
    m_refresh_asked = true;
    if (!m_refresher.joinable())
      m_refresher = std::thread([this] { run_refresher(); });
  }
  m_wake.notify_all();
}

void picture_facts_index::run_refresher() {
  lower_this_thread_priority();
  lock held(m_mutex);
  for (;;) {
    // facts learnt meanwhile (sizes, hashes, words, the watch's changes) are written now and then
    if (!m_wake.wait_for(held, save_interval, [&] { return m_closing || m_refresh_asked; })) {
      held.unlock();
      save();
      held.lock();
      continue;
    }
    if (m_closing)
      return;
    m_refresh_asked = false;
    m_refreshing = true;
    held.unlock();
    refresh();
    save();
    held.lock();
    m_refreshing = false;
    if (!m_refresh_asked)
      m_idle.notify_all();
  }
}

void picture_facts_index::wait_idle() {
  lock held(m_mutex);
  m_idle.wait(held, [&] { return m_closing || (!m_refresh_asked && !m_refreshing); });
}

void picture_facts_index::refresh() {
  std::uint64_t epoch = 0;
  bool watching = false;
  {
    lock held(m_mutex);
    epoch = m_epoch;
    watching = m_watching;
  }
  const auto stopped = [&] {
    lock held(m_mutex);
    return m_closing || m_epoch != epoch;
  };
  auto listed = m_lister(m_folder, stopped);
  if (!listed)
    return;
  // Taken in by slices, so that a question asked meanwhile waits for one slice at most.
  constexpr std::size_t slice = 4096;
  std::unordered_set<std::string> present;
  present.reserve(listed->size());
  std::vector<picture_facts> replaced; // facts of names now another file's
  std::vector<std::string> fresh;      // names taken in anew
  for (std::size_t start = 0; start < listed->size(); start += slice) {
    lock held(m_mutex);
    if (m_closing || m_epoch != epoch)
      return; // a newer refresh follows
    const std::size_t end = std::min(listed->size(), start + slice);
    for (std::size_t i = start; i < end; ++i) {
      listed_picture &p = (*listed)[i];
      if (!p.identity)
        continue; // it cannot be asked: as if it were not there, as the import leaves it
      present.insert(p.name);
      const auto found = m_by_name.find(p.name);
      if (found != m_by_name.end() && found->second.identity == *p.identity)
        continue;
      if (found != m_by_name.end())
        replaced.push_back(found->second);
      fresh.push_back(p.name);
      picture_facts f;
      f.name = std::move(p.name);
      f.identity = *p.identity;
      put(held, std::move(f));
    }
  }
  lock held(m_mutex);
  if (m_epoch != epoch)
    return;
  std::vector<picture_facts> gone = std::move(replaced);
  for (const auto &[name, f] : m_by_name)
    if (!present.contains(name))
      gone.push_back(f);
  for (const picture_facts &f : gone)
    if (!present.contains(f.name))
      erase(held, f.name);
  carry_content(held, gone, fresh);
  m_verified = watching;
}

bool picture_facts_index::trusted() const {
  lock held(m_mutex);
  return m_watching && m_verified;
}

std::optional<std::vector<std::string>> picture_facts_index::paths_of_size(std::uint64_t size) {
  if (!trusted())
    return std::nullopt;
  check_noticed();
  lock held(m_mutex);
  if (!m_watching || !m_verified)
    return std::nullopt;
  std::vector<std::string> paths;
  if (const auto same = m_by_size.find(size); same != m_by_size.end())
    for (const std::string &name : same->second)
      paths.push_back(m_prefix + name);
  // noticed after the check above: those too, whatever size they had
  lock noticed(m_noticed_mutex);
  for (const std::string &name : m_noticed)
    paths.push_back(m_prefix + name);
  return paths;
}

void picture_facts_index::added(const std::string &name, const file_identity &identity) {
  lock held(m_mutex);
  picture_facts f;
  f.name = name;
  f.identity = identity;
  put(held, std::move(f));
}

std::optional<picture_facts> picture_facts_index::facts_of(std::string_view name,
                                                           const file_identity &identity) const {
  lock held(m_mutex);
  const auto found = m_by_name.find(std::string(name));
  if (found == m_by_name.end() || !(found->second.identity == identity))
    return std::nullopt;
  return found->second;
}

picture_facts *picture_facts_index::entry_for(lock &held, std::string_view name,
                                              const file_identity &identity) {
  auto found = m_by_name.find(std::string(name));
  if (found != m_by_name.end() && found->second.identity == identity) {
    m_dirty = true;
    return &found->second;
  }
  // a name the index has under another identity is settled by the refresh or its notice
  if (found != m_by_name.end())
    return nullptr;
  picture_facts f;
  f.name = std::string(name);
  f.identity = identity;
  put(held, std::move(f));
  return &m_by_name.find(std::string(name))->second;
}

void picture_facts_index::set_pixel_size(std::string_view name, const file_identity &identity,
                                         std::uint32_t width, std::uint32_t height) {
  lock held(m_mutex);
  if (picture_facts *f = entry_for(held, name, identity)) {
    f->width = width;
    f->height = height;
  }
}

void picture_facts_index::set_look_hash(std::string_view name, const file_identity &identity,
                                        std::optional<std::uint64_t> hash) {
  lock held(m_mutex);
  if (picture_facts *f = entry_for(held, name, identity)) {
    f->hashed = true;
    f->look_hash = hash;
  }
}

void picture_facts_index::set_words(std::string_view name, const file_identity &identity,
                                    std::string words) {
  lock held(m_mutex);
  if (picture_facts *f = entry_for(held, name, identity))
    f->words = std::move(words);
}

std::vector<picture_facts> picture_facts_index::all() const {
  lock held(m_mutex);
  std::vector<picture_facts> facts;
  facts.reserve(m_by_name.size());
  for (const auto &[name, f] : m_by_name)
    facts.push_back(f);
  return facts;
}

std::size_t picture_facts_index::size() const {
  lock held(m_mutex);
  return m_by_name.size();
}

std::vector<std::string> picture_facts_index::unread_names() const {
  std::vector<std::string> names;
  {
    lock held(m_mutex);
    for (const auto &[name, f] : m_by_name)
      if (!f.words)
        names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t picture_facts_index::unread_count() const {
  lock held(m_mutex);
  return static_cast<std::size_t>(std::count_if(
      m_by_name.begin(), m_by_name.end(), [](const auto &entry) { return !entry.second.words; }));
}

std::vector<std::pair<std::string, std::string>> picture_facts_index::known_words() const {
  std::vector<std::pair<std::string, std::string>> words;
  lock held(m_mutex);
  for (const auto &[name, f] : m_by_name)
    if (f.words && !f.words->empty())
      words.emplace_back(name, *f.words);
  return words;
}

std::uint64_t picture_facts_index::generation() const {
  lock held(m_mutex);
  return m_generation;
}

void picture_facts_index::save() {
  if (!m_file)
    return;
  std::string text;
  {
    lock held(m_mutex);
    if (!m_dirty)
      return;
    std::vector<const picture_facts *> facts;
    facts.reserve(m_by_name.size());
    for (const auto &[name, f] : m_by_name)
      facts.push_back(&f);
    std::sort(facts.begin(), facts.end(),
              [](const picture_facts *a, const picture_facts *b) { return a->name < b->name; });
    text = facts_file_text(m_folder, facts);
    m_dirty = false;
  }
  // a file that cannot be written is made again: the facts are only looked at again
  if (!write_private_cache_file(*m_file, text)) {
    lock held(m_mutex);
    m_dirty = true;
  }
}

} // namespace meme
