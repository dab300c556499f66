#pragma once

#include <windows.h>

namespace meme::host {

// What the tray icon's menu offers.
enum class tray_choice { show_window = 1, quit = 2 };

// The program's icon in the taskbar's notification area (Shell_NotifyIconW) for `window`, which
// gets tray_icon::callback_message for clicks on it. UI thread only.
class tray_icon {
public:
  static constexpr UINT callback_message = WM_APP + 1;

  tray_icon() = default;
  ~tray_icon() { set_shown(false); }
  tray_icon(const tray_icon &) = delete;
  tray_icon &operator=(const tray_icon &) = delete;

  // The window the icon belongs to; set once, before it is shown.
  void attach(HWND window) { m_window = window; }
  // Adds or removes the icon; false when the shell refused it.
  bool set_shown(bool shown);
  [[nodiscard]] bool shown() const { return m_shown; }
  // Explorer started again ("TaskbarCreated"): the icon is added again where it was shown.
  void restore();
  // Shows the menu "显示窗口", "退出" at the pointer; what was chosen, or 0 for nothing.
  [[nodiscard]] int pick_from_menu() const;

  // The message the taskbar broadcasts when it is made again.
  [[nodiscard]] static UINT taskbar_created_message();

private:
  bool notify(DWORD action);

  HWND m_window = nullptr;
  bool m_shown = false;
};

} // namespace meme::host
