#pragma once

#include "commands/app_handle.hpp"
#include "commands/import_pictures.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>

namespace meme::host {

// Pictures dropped on the window from another program: the host keeps them and sends the page
// this event; the page asks import_dropped to keep them in its folder. Both hosts.
inline constexpr std::string_view pictures_dropped_event = "pictures_dropped";

// The drops not taken yet, kept on the window's thread until a worker takes them all at once: a
// drop that comes while an import runs waits for the next one, never replaces an earlier drop.
class dropped_pictures {
public:
  void keep(picture_sources dropped) {
    std::lock_guard lock(m_lock);
    for (auto &data : dropped.data) {
      // Bytes waiting stay bounded, if the page never takes them: past the bound, a drop's
      // picture is kept by its size alone and refused as too large.
      if (m_waiting_bytes + data.bytes.size() > max_waiting_bytes)
        data = {{}, std::move(data.type), std::max<std::uint64_t>(data.bytes.size(), 1)};
      m_waiting_bytes += data.bytes.size();
      m_dropped.data.push_back(std::move(data));
    }
    for (auto &file : dropped.files)
      if (m_dropped.files.size() <= max_import_sources) // the import refuses more at once
        m_dropped.files.push_back(std::move(file));
  }
  [[nodiscard]] picture_sources take() {
    std::lock_guard lock(m_lock);
    m_waiting_bytes = 0;
    return std::exchange(m_dropped, {});
  }

  static constexpr std::uint64_t max_waiting_bytes = 4 * max_pasted_picture_bytes;

private:
  std::mutex m_lock;
  picture_sources m_dropped;
  std::uint64_t m_waiting_bytes = 0;
};

} // namespace meme::host
