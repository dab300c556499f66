#pragma once

#include "commands/app_handle.hpp"
#include "host/gtk/folder_watch.hpp"
#include "host/gtk/page_events.hpp"
#include "host/gtk/ui_queue.hpp"
#include "host/picture_drops.hpp"

#include <atomic>
#include <functional>

typedef struct _GtkWindow GtkWindow;

namespace meme::host {

// What commands may ask of the running GTK application. Called on worker threads.
class gtk_app_handle final : public app_handle {
public:
  gtk_app_handle(page_events &events, ui_queue &ui);

  // The window the folder chooser is modal for; set on the main thread before the loop runs.
  void set_owner(GtkWindow *owner) { owner_ = owner; }

  result<std::filesystem::path> app_data_dir() override;
  // Opens a folder chooser on the main thread and blocks the calling worker until it closes;
  // must never be called on the main thread.
  std::optional<std::string> pick_folder(const std::optional<std::string> &start_folder) override;
  void send_event(std::string_view name, std::string detail_json) override;
  result<void> start_installer(const installer_file &installer) override;
  // Hand the picture or file to the clipboard on the main thread and wait for it there.
  result<void> copy_image_to_clipboard(media::rgba_image image,
                                       const std::string &source_path) override;
  result<void> copy_file_to_clipboard(const std::string &path) override;
  result<void> copy_files_to_clipboard(const std::vector<std::string> &paths) override;
  result<void> minimize_window() override;
  // Begins the drag on the main thread and waits until it has begun or failed to.
  result<void> start_file_drag(const std::string &path) override;

  // Reads the clipboard on the main thread and waits for it there.
  result<picture_sources> read_clipboard_pictures() override;
  picture_sources take_dropped_pictures() override { return m_dropped.take(); }

  // Keeps what was dropped on the window until import_dropped takes it.
  void keep_dropped_pictures(picture_sources dropped) { m_dropped.keep(std::move(dropped)); }

  // Starts the watch on the main thread, where its changes arrive, and waits for it there.
  result<void> watch_folder(const std::optional<std::string> &folder) override;

  // Over the session bus on the calling worker: no GTK call is needed.
  result<void> show_in_folder(const std::string &path) override;

  // Whether the desktop's tray shows our icon; the host sets it on the main thread.
  bool tray_available() override { return m_tray_available.load(); }
  void set_tray_available(bool available) { m_tray_available.store(available); }
  // Runs `on_change` on the main thread with each saved desktop setting; set before the loop.
  void on_desktop_settings(std::function<void(const desktop_settings &)> on_change) {
    m_on_desktop_settings = std::move(on_change);
  }
  void desktop_settings_changed(const desktop_settings &settings) override;

private:
  // Runs `task` on the main thread and waits for its outcome there.
  template <typename F> auto on_main_and_wait(F &&task);

  page_events &m_events;
  ui_queue &m_ui;
  GtkWindow *owner_ = nullptr;
  dropped_pictures m_dropped;
  folder_watch m_watch; // main thread only
  std::atomic<bool> m_tray_available{false};
  std::function<void(const desktop_settings &)> m_on_desktop_settings;
};

} // namespace meme::host
