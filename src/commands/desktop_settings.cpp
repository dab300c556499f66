/*
 * Keeps two switches in a JSON file of the app data folder, one of them also registered with the
 * system. Loading and saving both start from read_desktop_settings, so a save compares with what
 * the file says, not with the system. It changes the system first, then the file, and tells the
 * host only after both succeed.
 */
#include "commands/desktop_settings.hpp"

#include "commands/app_data_file.hpp"
#include "commands/start_at_login.hpp"

namespace meme {

namespace {

constexpr std::string_view file_name = "desktop_settings.json";
constexpr std::string_view what = "desktop settings";
constexpr const char *close_to_tray_key = "close_to_tray";
constexpr const char *start_at_login_key = "start_at_login";

// A missing key or a value that is no boolean counts as false: 1 or "true" leaves the switch off.
bool flag(const nlohmann::ordered_json &document, const char *key) {
  const auto it = document.find(key);
  return it != document.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

result<desktop_settings> read_desktop_settings(app_handle &app) {
  // Asked on its own, since a failed read below gives the defaults and would hide this error.
  if (auto dir = app.app_data_dir(); !dir)
    return fail(prefixed("Failed to get app data dir: ")(dir.error()));
  auto document = read_app_data_file(app, file_name, what);
  desktop_settings settings;
  // damaged: the defaults; the next save keeps the file beside the new one
  if (!document || !document.value() || !document.value()->is_object())
    return settings;
  const auto &saved = *document.value();
  settings.close_to_tray = flag(saved, close_to_tray_key);
  settings.start_at_login = flag(saved, start_at_login_key);
  return settings;
}

result<desktop_state> load_desktop_settings(app_handle &app) {
  return read_desktop_settings(app).transform([&](const desktop_settings &settings) {
    return desktop_state{settings, app.tray_available()};
  });
}

result<desktop_state> save_desktop_settings(app_handle &app, const desktop_settings &settings) {
  auto before = read_desktop_settings(app);
  if (!before)
    return failure{before.error()};
  const bool login_changes = before.value().start_at_login != settings.start_at_login;
  if (login_changes) {
    if (auto set = set_start_at_login(settings.start_at_login); !set)
      return failure{set.error()};
  }
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document[close_to_tray_key] = settings.close_to_tray;
  document[start_at_login_key] = settings.start_at_login;
  if (auto written = write_app_data_file(app, file_name, what, document); !written) {
    // Undone only if this call changed it; a failure here is dropped so that the write's error is
    // returned.
    if (login_changes)
      (void)set_start_at_login(before.value().start_at_login);
    return failure{written.error()};
  }
  app.desktop_settings_changed(settings);
  return desktop_state{settings, app.tray_available()};
}

} // namespace meme
