#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <optional>
#include <span>

namespace meme {

// Where the main window was and how large, in the host's own screen coordinates (GTK's
// logical pixels, Windows' pixels), as it stood when not maximised, and whether it was.
struct window_geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool operator==(const window_geometry &) const = default;
};

// A screen's work area (the part not taken by panels and task bars), in the same coordinates.
struct screen_area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The file of the app data folder that keeps the window's geometry across starts.
inline constexpr const char *window_geometry_file = "window.json";

// The geometry last saved; nullopt when there is none or the file does not hold one (not an
// object, a side missing, not a whole number, not above zero, beyond any screen's reach).
[[nodiscard]] std::optional<window_geometry> load_window_geometry(app_handle &app);

// Replaces the file with `geometry`, in one step.
[[nodiscard]] result<void> save_window_geometry(app_handle &app, const window_geometry &geometry);

// The geometry placed on the screens there are now: on the screen it overlaps most (the first
// when it overlaps none, centred there), no larger than that screen, no smaller than
// `least_width` x `least_height` where the screen holds that, and wholly on it. nullopt when
// there is no screen.
[[nodiscard]] std::optional<window_geometry> place_on_screens(const window_geometry &geometry,
                                                              std::span<const screen_area> screens,
                                                              int least_width, int least_height);

} // namespace meme
