#pragma once

#include "core/result.hpp"
#include "facts/facts_index.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace meme {

// The page event that carries what a reading found, a few times a second at most:
//   {"folder": F, "readings": [{"filePath": P, "text": T}], "done": N, "total": M}
// with "stopped": true on the last one when it was stopped. done == total: all were read.
inline constexpr std::string_view picture_words_event = "picture_words_read";

// Reads the words of one picture, errors for what is no picture or cannot be read. One reader
// per worker: it need not be thread-safe.
using words_of_picture = std::function<result<std::string>(const std::string &path)>;
using words_reader_maker = std::function<words_of_picture()>;

struct picture_words_read {
  std::string file_path;
  std::string text;
};

// What a reading found so far, as the event carries it.
struct words_progress {
  std::vector<picture_words_read> readings;
  std::size_t done = 0;
  std::size_t total = 0;
  bool stopped = false;
};
[[nodiscard]] std::string words_progress_json(std::string_view folder, const words_progress &p);

// Reads, on low-priority workers of its own, the words of every picture of a folder whose facts
// have none yet, and keeps each in the facts under the identity of the file read (a picture
// changed while it was read is read again; one that is no picture, or shows nothing, keeps an
// empty reading, so it is not read again). New pictures are read as they come. Progress goes to
// `send` from a thread of the reading's own. Reading begins `start_delay` after the reading is
// made, so that what the window shows first is not slowed by it.
class words_reading {
public:
  using sink = std::function<void(const words_progress &)>;

  words_reading(std::shared_ptr<picture_facts_index> facts, words_reader_maker make_reader,
                sink send, unsigned workers,
                std::chrono::milliseconds interval = std::chrono::milliseconds(250),
                std::chrono::milliseconds start_delay = std::chrono::milliseconds(0));
  ~words_reading(); // stops, and waits for the workers
  words_reading(const words_reading &) = delete;
  words_reading &operator=(const words_reading &) = delete;

  [[nodiscard]] const std::string &folder() const { return m_facts->folder(); }
  // Stops after the pictures being read; the last event says so.
  void stop();
  [[nodiscard]] bool stopped() const { return m_stop.load(); }
  // Waits until every picture known now was read (or the reading stopped); for tests.
  void wait_done();

private:
  void run();
  void work();
  void queue_unread();
  void report(bool last);

  std::shared_ptr<picture_facts_index> m_facts;
  words_reader_maker m_make_reader;
  sink m_send;
  unsigned m_workers;
  std::chrono::milliseconds m_interval;
  std::chrono::milliseconds m_start_delay;

  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::condition_variable m_wake; // workers: a name to read, or the stop
  std::condition_variable m_idle_changed;
  std::vector<std::string> m_queue;       // names to read, taken from the back
  std::unordered_set<std::string> m_held; // queued or being read
  std::size_t m_busy = 0;
  std::size_t m_done = 0;
  std::size_t m_total = 0;
  std::vector<picture_words_read> m_found; // since the last event
  bool m_reported_idle = false;
  bool m_idle = false; // every name known was read
  std::size_t m_reported_done = static_cast<std::size_t>(-1);
  std::size_t m_reported_total = static_cast<std::size_t>(-1);
  std::vector<std::thread> m_threads;
  std::thread m_runner;
};

} // namespace meme
