#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace meme {

// How the program lives on the desktop, kept in desktop_settings.json beside settings.json. Both
// are off unless the user turns them on: closing the window ends the program.
struct desktop_settings {
  bool close_to_tray = false;  // closing the window hides it; the tray icon stays
  bool start_at_login = false; // the desktop starts the program, hidden in the tray, at login
  friend bool operator==(const desktop_settings &, const desktop_settings &) = default;
};

// The settings and whether the desktop shows a tray icon now: without one, the window cannot
// hide in the tray and closing it ends the program whatever close_to_tray says.
struct desktop_state {
  desktop_settings settings;
  bool tray_available = false;
};

// The saved settings; a missing, damaged or strange file gives the defaults (each key on its own),
// only the app data folder's failure is an error.
[[nodiscard]] result<desktop_settings> read_desktop_settings(app_handle &app);

// The saved settings with the tray's availability.
[[nodiscard]] result<desktop_state> load_desktop_settings(app_handle &app);

// Registers or removes the start at login with the system, saves the settings in one step (a
// damaged file is kept beside it) and tells the host. When either step fails, what the system
// had is put back and the error says why.
[[nodiscard]] result<desktop_state> save_desktop_settings(app_handle &app,
                                                          const desktop_settings &settings);

} // namespace meme
