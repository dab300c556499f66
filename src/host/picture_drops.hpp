#pragma once

#include "commands/app_handle.hpp"

#include <mutex>
#include <string_view>
#include <utility>

namespace meme::host {

// Pictures dropped on the window from another program: the host keeps them and sends the page
// this event; the page asks import_dropped to keep them in its folder. Both hosts.
inline constexpr std::string_view pictures_dropped_event = "pictures_dropped";

// The last drop, kept on the window's thread until a worker takes it; a newer drop replaces one
// that was not taken.
class dropped_pictures {
public:
  void keep(picture_sources dropped) {
    std::lock_guard lock(m_lock);
    m_dropped = std::move(dropped);
  }
  [[nodiscard]] picture_sources take() {
    std::lock_guard lock(m_lock);
    return std::exchange(m_dropped, {});
  }

private:
  std::mutex m_lock;
  picture_sources m_dropped;
};

} // namespace meme::host
