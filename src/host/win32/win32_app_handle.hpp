#pragma once

#include "commands/app_handle.hpp"
#include "host/picture_drops.hpp"
#include "host/win32/folder_watch.hpp"
#include "host/win32/page_events.hpp"
#include "host/win32/ui_queue.hpp"

#include <windows.h>

#include <functional>

namespace meme::host {

// What commands may ask of the running Windows application. Called on worker threads; every
// service here blocks only the calling worker.
class win32_app_handle final : public app_handle {
public:
  win32_app_handle(page_events &events, ui_queue &ui);
  // The window minimize_window minimises; set on the UI thread before commands run.
  void set_window(HWND window) { m_window = window; }

  result<std::filesystem::path> app_data_dir() override;
  std::optional<std::string> pick_folder(const std::optional<std::string> &start_folder) override;
  void send_event(std::string_view name, std::string detail_json) override;
  result<void> start_installer(const installer_file &installer) override;
  result<void> copy_image_to_clipboard(media::rgba_image image,
                                       const std::string &source_path) override;
  result<void> copy_file_to_clipboard(const std::string &path) override;
  result<void> copy_files_to_clipboard(const std::vector<std::string> &paths) override;
  result<void> minimize_window() override;
  // The drag runs on the UI thread, which DoDragDrop holds until the drop; answers at once.
  result<void> start_file_drag(const std::string &path) override;

  result<picture_sources> read_clipboard_pictures() override;
  picture_sources take_dropped_pictures() override { return m_dropped.take(); }

  // Keeps what was dropped on the window until import_dropped takes it.
  void keep_dropped_pictures(picture_sources dropped) { m_dropped.keep(std::move(dropped)); }

  // The watch runs on a thread of its own; its events reach the page through the UI thread.
  result<void> watch_folder(const std::optional<std::string> &folder) override;

  // Explorer asked from the calling worker, in a COM apartment of its own.
  result<void> show_in_folder(const std::string &path) override;

  // The taskbar's notification area is always there.
  bool tray_available() override { return true; }
  // Runs `on_change` on the UI thread with each saved desktop setting; set before commands run.
  void on_desktop_settings(std::function<void(const desktop_settings &)> on_change) {
    m_on_desktop_settings = std::move(on_change);
  }
  void desktop_settings_changed(const desktop_settings &settings) override;

private:
  page_events &m_events;
  ui_queue &m_ui;
  HWND m_window = nullptr;
  dropped_pictures m_dropped;
  folder_watch m_watch;
  std::function<void(const desktop_settings &)> m_on_desktop_settings;
};

} // namespace meme::host
