#pragma once

#include "host/win32/com_support.hpp"
#include "host/win32/tray_icon.hpp"
#include "host/win32/webview2.hpp"

#include <windows.h>

#include <functional>
#include <memory>

namespace meme::host {

// The main window's class, by which a later start finds it.
inline constexpr const wchar_t *main_window_class = L"nuonuo-meme-main";

// The one main window: 1200 x 800 logical pixels at a place the system chooses (until
// remembered_window.hpp gives it the last run's), resizable down to
// the page's minimum (app_identity.hpp), dark until the page paints. The web view fills its client
// area and follows it.
class main_window {
public:
  main_window();
  ~main_window();
  main_window(const main_window &) = delete;
  main_window &operator=(const main_window &) = delete;

  [[nodiscard]] HWND handle() const { return m_window; }
  // `command`: SW_SHOWNORMAL or SW_SHOWMAXIMIZED.
  void show(int command = SW_SHOWNORMAL);
  // The view to keep filling the client area with; UI thread.
  void attach(webview2::ICoreWebView2Controller *controller);
  // Restores the window if minimised, brings it to the front and gives the view the focus.
  void bring_to_front();
  // Runs on the UI thread after the global shortcut's WM_HOTKEY has brought the window forward.
  void on_global_shortcut(std::function<void()> handler) { m_on_shortcut = std::move(handler); }
  // Runs on the UI thread when the window is being destroyed, while it still has its place.
  void on_destroy(std::function<void()> handler) { m_on_destroy = std::move(handler); }

  // With close_to_tray, closing the window hides it; the tray icon stays (shown here whenever
  // close_to_tray is on or the window is hidden). Off: closing ends the program.
  void set_close_to_tray(bool close_to_tray);
  // Starts hidden, in the tray (the start at login); where the shell takes no icon, minimised.
  void show_in_tray_only();
  [[nodiscard]] bool tray_icon_shown() const { return m_tray.shown(); }
  // What the tray menu's entries do.
  void choose_from_tray(tray_choice choice);

private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle_message(UINT message, WPARAM w, LPARAM l);
  void fit_view();

  HWND m_window = nullptr;
  HBRUSH m_background = nullptr;
  com_ptr<webview2::ICoreWebView2Controller> m_controller;
  std::function<void()> m_on_shortcut;
  std::function<void()> m_on_destroy;
  tray_icon m_tray;
  bool m_close_to_tray = false;
};

} // namespace meme::host
