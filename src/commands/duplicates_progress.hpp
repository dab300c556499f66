#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace meme {

// The page event that tells how far a search for duplicates has got; its detail is
//   {"phase": P, "done": N, "total": N}
inline constexpr std::string_view duplicates_progress_event = "duplicates_progress";

// How far a search has got. Phases in order: "list" (pictures listed so far, total 0), "bytes"
// (pictures of a size that another picture has too, compared byte for byte), "looks" (pictures
// decoded and hashed; those whose hash was kept from before count as done at once), "check"
// (pictures whose hashes are close, decoded again for a miniature to compare), "compare"
// (pictures whose miniatures agree with another's, decoded again for a finer detail).
struct duplicates_progress {
  std::string_view phase;
  std::size_t done = 0;
  std::size_t total = 0;
};

// The detail of its duplicates_progress_event.
[[nodiscard]] std::string duplicates_progress_json(const duplicates_progress &progress);

// Phases told to `progress`: at their start and end, and between at most once per `interval`.
class progress_meter {
public:
  progress_meter(const std::function<void(const duplicates_progress &)> &progress,
                 std::chrono::milliseconds interval)
      : m_progress(progress), m_interval(interval) {}

  void start(std::string_view phase, std::size_t total, std::size_t done = 0) {
    m_phase = phase;
    m_total = total;
    tell(done);
  }
  void step(std::size_t done) {
    if (std::chrono::steady_clock::now() - m_last >= m_interval)
      tell(done);
  }
  void end(std::size_t done) { tell(done); }

private:
  void tell(std::size_t done) {
    m_last = std::chrono::steady_clock::now();
    if (m_progress)
      m_progress({m_phase, done, m_total});
  }

  const std::function<void(const duplicates_progress &)> &m_progress;
  std::chrono::milliseconds m_interval;
  std::string_view m_phase;
  std::size_t m_total = 0;
  std::chrono::steady_clock::time_point m_last;
};

} // namespace meme
