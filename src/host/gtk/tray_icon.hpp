#pragma once

#include <functional>

typedef struct _AppIndicator AppIndicator;

namespace meme::host {

// The program's icon in the desktop's tray, a StatusNotifierItem, with the menu "显示窗口" and
// "退出". It shows only where the desktop hosts such items (a StatusNotifierWatcher owns its name
// on the session bus); without one the program has no tray. Main thread only.
class tray_icon {
public:
  struct handlers {
    std::function<void()> show_window;
    std::function<void()> quit;
    // The desktop's tray came or went.
    std::function<void(bool available)> availability_changed;
  };

  // Watches for the tray's host where a session bus is known; none: never available.
  tray_icon(handlers on, bool watch_the_bus);
  ~tray_icon();
  tray_icon(const tray_icon &) = delete;
  tray_icon &operator=(const tray_icon &) = delete;

  [[nodiscard]] bool available() const { return m_available; }
  // Shows or takes away the icon (while available).
  void set_shown(bool shown);

private:
  void set_available(bool available);
  void apply();

  handlers m_on;
  unsigned m_watch = 0;
  bool m_available = false;
  bool m_shown = false;
  AppIndicator *m_indicator = nullptr;
};

} // namespace meme::host
