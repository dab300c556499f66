#include "commands/words_reading.hpp"

#include "core/file_identity.hpp"
#include "core/thread_priority.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace meme {

std::string words_progress_json(std::string_view folder, const words_progress &p) {
  nlohmann::ordered_json detail;
  detail["folder"] = std::string(folder);
  auto &readings = detail["readings"] = nlohmann::ordered_json::array();
  for (const picture_words_read &r : p.readings)
    readings.push_back({{"filePath", r.file_path}, {"text", r.text}});
  detail["done"] = p.done;
  detail["total"] = p.total;
  if (p.stopped)
    detail["stopped"] = true;
  return detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

words_reading::words_reading(std::shared_ptr<picture_facts_index> facts,
                             words_reader_maker make_reader, sink send, unsigned workers,
                             std::chrono::milliseconds interval,
                             std::chrono::milliseconds start_delay)
    : m_facts(std::move(facts)), m_make_reader(std::move(make_reader)), m_send(std::move(send)),
      m_workers(std::max(1u, workers)), m_interval(interval), m_start_delay(start_delay) {
  m_runner = std::thread([this] { run(); });
}

words_reading::~words_reading() {
  stop();
  if (m_runner.joinable())
    m_runner.join();
}

void words_reading::stop() {
  {
    std::lock_guard held(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_idle_changed.notify_all();
}

void words_reading::wait_done() {
  std::unique_lock held(m_mutex);
  m_idle_changed.wait(held, [&] { return m_stop.load() || m_idle; });
}

void words_reading::queue_unread() {
  const auto names = m_facts->unread_names();
  const std::size_t total = m_facts->size();
  {
    std::lock_guard held(m_mutex);
    std::vector<std::string> added;
    for (const std::string &name : names)
      if (m_held.insert(name).second)
        added.push_back(name);
    // after those queued before, in the order of their names: the queue is taken from its back
    m_queue.insert(m_queue.begin(), std::make_move_iterator(added.rbegin()),
                   std::make_move_iterator(added.rend()));
    m_total = total;
    m_done = total - std::min(total, names.size());
    m_idle = m_queue.empty() && m_busy == 0;
  }
  m_wake.notify_all();
}

void words_reading::work() {
  lower_this_thread_priority();
  words_of_picture read;
  const std::string &prefix = m_facts->prefix();
  std::unique_lock held(m_mutex);
  for (;;) {
    m_wake.wait(held, [&] { return m_stop.load() || !m_queue.empty(); });
    if (m_stop)
      return;
    const std::string name = std::move(m_queue.back());
    m_queue.pop_back();
    ++m_busy;
    held.unlock();

    const std::string path = prefix + name;
    std::string text;
    bool kept = false;
    if (const auto before = identity_of_target(path)) {
      const auto known = m_facts->facts_of(name, *before);
      if (known && known->words) {
        text = *known->words; // read meanwhile
      } else {
        if (!read)
          read = m_make_reader(); // the engine is made once per worker, when first needed
        if (!read) {
          // no reader to be had (its models missing): nothing is taken as read
          held.lock();
          --m_busy;
          m_held.erase(name);
          m_stop = true;
          m_wake.notify_all();
          m_idle_changed.notify_all();
          return;
        }
        auto words = read(path);
        // what is no picture, or cannot be read, shows no words either
        text = words ? std::move(words).value() : std::string();
        // kept only under the file that was read
        if (const auto after = identity_of_target(path); after && *after == *before) {
          m_facts->set_words(name, *before, text);
          kept = true;
        }
      }
    }

    held.lock();
    --m_busy;
    ++m_done;
    m_held.erase(name);
    if (kept && !text.empty())
      m_found.push_back({path, std::move(text)});
    if (m_queue.empty() && m_busy == 0)
      m_idle_changed.notify_all();
  }
}

void words_reading::report(bool last) {
  words_progress progress;
  {
    std::lock_guard held(m_mutex);
    const bool idle = m_queue.empty() && m_busy == 0;
    // once all were read, the count says so, whatever could not be kept
    progress.done = idle ? m_total : std::min(m_done, m_total);
    progress.total = m_total;
    progress.stopped = m_stop.load();
    if (!last && m_found.empty() && progress.done == m_reported_done &&
        progress.total == m_reported_total)
      return;
    progress.readings = std::move(m_found);
    m_found.clear();
    m_reported_done = progress.done;
    m_reported_total = progress.total;
    if (idle) {
      m_idle = true;
      m_idle_changed.notify_all();
    }
  }
  m_send(progress);
}

void words_reading::run() {
  lower_this_thread_priority();
  {
    std::unique_lock held(m_mutex);
    m_idle_changed.wait_for(held, m_start_delay, [&] { return m_stop.load(); });
  }
  // the names the refresh brings, not the ones of a file kept from before
  m_facts->wait_idle();
  for (unsigned i = 0; i < m_workers; ++i)
    m_threads.emplace_back([this] { work(); });
  std::uint64_t seen = ~std::uint64_t{0};
  while (!m_stop) {
    if (const auto now = m_facts->generation(); now != seen) {
      seen = now;
      queue_unread();
    }
    report(false);
    std::unique_lock held(m_mutex);
    m_idle_changed.wait_for(held, m_interval, [&] { return m_stop.load(); });
  }
  for (std::thread &t : m_threads)
    t.join();
  report(true);
  m_facts->save();
}

} // namespace meme
