#pragma once

#include "commands/app_handle.hpp"
#include "commands/desktop_settings.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace meme::testing_support {

// An app_handle whose answers the test sets; counts how often each was asked.
class fake_app_handle final : public app_handle {
public:
  fake_app_handle() = default;
  explicit fake_app_handle(std::filesystem::path dir) : data_dir(std::move(dir)) {}

  result<std::filesystem::path> app_data_dir() override {
    ++data_dir_calls;
    if (data_dir_error)
      return fail(*data_dir_error);
    return data_dir;
  }

  std::optional<std::string> pick_folder(const std::optional<std::string> &start_folder) override {
    ++pick_calls;
    pick_starts.push_back(start_folder);
    return picked_folder;
  }

  void send_event(std::string_view name, std::string detail_json) override {
    events.emplace_back(std::string(name), std::move(detail_json));
  }

  result<void> start_installer(const installer_file &installer) override {
    started.push_back(installer.path());
    return start_hook ? start_hook(installer) : result<void>{};
  }

  result<void> copy_image_to_clipboard(media::rgba_image image, const std::string &) override {
    if (clipboard_error)
      return fail(*clipboard_error);
    clipboard_image = std::move(image);
    return {};
  }

  result<void> copy_file_to_clipboard(const std::string &path) override {
    if (clipboard_error)
      return fail(*clipboard_error);
    clipboard_file = path;
    return {};
  }

  result<void> copy_files_to_clipboard(const std::vector<std::string> &paths) override {
    if (clipboard_error)
      return fail(*clipboard_error);
    clipboard_files = paths;
    return {};
  }

  result<picture_sources> read_clipboard_pictures() override {
    if (clipboard_error)
      return fail(*clipboard_error);
    return clipboard_sources;
  }

  picture_sources take_dropped_pictures() override { return std::exchange(dropped, {}); }

  result<void> start_file_drag(const std::string &path) override {
    if (window_error)
      return fail(*window_error);
    dragged.push_back(path);
    return {};
  }

  result<void> minimize_window() override {
    if (window_error)
      return fail(*window_error);
    ++minimized;
    return {};
  }

  result<void> watch_folder(const std::optional<std::string> &folder) override {
    watched.push_back(folder);
    if (watch_error)
      return fail(*watch_error);
    return {};
  }

  bool tray_available() override { return tray; }

  void desktop_settings_changed(const desktop_settings &settings) override {
    told_desktop_settings.push_back(settings);
  }

  result<std::filesystem::path> cache_dir() override { return data_dir / "cache"; }

  result<void> show_in_folder(const std::string &path) override {
    if (window_error)
      return fail(*window_error);
    shown_in_folder.push_back(path);
    return {};
  }

  std::filesystem::path data_dir;
  std::optional<std::string> data_dir_error;        // set: app_data_dir() fails with this text
  std::optional<std::string> picked_folder;         // what the folder chooser answers
  std::optional<std::string> clipboard_error;       // set: both clipboard calls fail with this text
  std::optional<media::rgba_image> clipboard_image; // what the clipboard holds, one or the other
  std::optional<std::string> clipboard_file;
  std::optional<std::vector<std::string>> clipboard_files;
  picture_sources clipboard_sources;       // what read_clipboard_pictures() answers
  picture_sources dropped;                 // what take_dropped_pictures() hands over once
  std::optional<std::string> window_error; // set: the window's calls fail with this text
  std::vector<std::string> dragged;        // files start_file_drag was asked to drag
  int minimized = 0;
  int data_dir_calls = 0;
  int pick_calls = 0;
  std::vector<std::optional<std::string>> pick_starts;     // the folder each chooser was to open on
  std::vector<std::pair<std::string, std::string>> events; // name, detail JSON
  std::vector<std::filesystem::path> started;              // installers it was asked to start
  std::function<result<void>(const installer_file &)> start_hook; // set: really start
  std::vector<std::optional<std::string>> watched; // what watch_folder was asked, in order
  std::optional<std::string> watch_error;          // set: watch_folder fails with this text
  // files show_in_folder was asked to show
  std::vector<std::string> shown_in_folder;
  bool tray = false;                               // what tray_available() answers
  // each desktop_settings_changed, in order
  std::vector<desktop_settings> told_desktop_settings;
};

} // namespace meme::testing_support
