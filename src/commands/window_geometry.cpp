#include "commands/window_geometry.hpp"

#include "commands/app_data_file.hpp"

#include <algorithm>
#include <cstdint>

namespace meme {

namespace {

// Far beyond any desktop of screens, near enough that sums of two stay within an int.
constexpr std::int64_t coordinate_reach = 1 << 20;

std::optional<int> coordinate(const nlohmann::ordered_json &document, const char *key,
                              std::int64_t least) {
  const auto found = document.find(key);
  if (found == document.end() || !found->is_number_integer())
    return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < least || value > coordinate_reach)
    return std::nullopt;
  return static_cast<int>(value);
}

std::int64_t overlap(const window_geometry &window, const screen_area &screen) {
  const std::int64_t w = std::min<std::int64_t>(window.x + window.width, screen.x + screen.width) -
                         std::max(window.x, screen.x);
  const std::int64_t h =
      std::min<std::int64_t>(window.y + window.height, screen.y + screen.height) -
      std::max(window.y, screen.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// One side: within [least, the screen's], then moved onto the screen.
void fit_side(int &start, int &length, int screen_start, int screen_length, int least) {
  length = std::clamp(length, std::min(least, screen_length), screen_length);
  start = std::clamp(start, screen_start, screen_start + screen_length - length);
}

} // namespace

std::optional<window_geometry> load_window_geometry(app_handle &app) {
  auto document = read_app_data_file(app, window_geometry_file, "window geometry");
  if (!document || !document.value() || !document.value()->is_object())
    return std::nullopt;
  const auto &json = *document.value();
  const auto x = coordinate(json, "x", -coordinate_reach);
  const auto y = coordinate(json, "y", -coordinate_reach);
  const auto width = coordinate(json, "width", 1);
  const auto height = coordinate(json, "height", 1);
  const auto maximized = json.find("maximized");
  if (!x || !y || !width || !height || maximized == json.end() || !maximized->is_boolean())
    return std::nullopt;
  return window_geometry{*x, *y, *width, *height, maximized->get<bool>()};
}

result<void> save_window_geometry(app_handle &app, const window_geometry &geometry) {
  nlohmann::ordered_json document = {{"x", geometry.x},
                                     {"y", geometry.y},
                                     {"width", geometry.width},
                                     {"height", geometry.height},
                                     {"maximized", geometry.maximized}};
  return write_app_data_file(app, window_geometry_file, "window geometry", document);
}

std::optional<window_geometry> place_on_screens(const window_geometry &geometry,
                                                std::span<const screen_area> screens,
                                                int least_width, int least_height) {
  const screen_area *best = nullptr;
  std::int64_t best_overlap = 0;
  for (const auto &screen : screens) {
    if (screen.width <= 0 || screen.height <= 0)
      continue;
    const std::int64_t shared = overlap(geometry, screen);
    if (best == nullptr || shared > best_overlap) {
      best = &screen;
      best_overlap = shared;
    }
  }
  if (best == nullptr)
    return std::nullopt;
  window_geometry placed = geometry;
  if (best_overlap == 0) {
    // on a screen that is gone: centred on one that is here
    placed.x = best->x + (best->width - geometry.width) / 2;
    placed.y = best->y + (best->height - geometry.height) / 2;
  }
  fit_side(placed.x, placed.width, best->x, best->width, least_width);
  fit_side(placed.y, placed.height, best->y, best->height, least_height);
  return placed;
}

} // namespace meme
