#include "host/win32/win32_app_handle.hpp"

#include "commands/desktop_settings.hpp"
#include "core/app_data_dir.hpp"
#include "host/file_drag_event.hpp"
#include "host/win32/clipboard.hpp"
#include "host/win32/clipboard_read.hpp"
#include "host/win32/file_drag.hpp"
#include "host/win32/folder_picker.hpp"
#include "host/win32/picture_drop.hpp"
#include "host/win32/process_start.hpp"
#include "host/win32/show_in_folder.hpp"

#include <cstdio>

namespace meme::host {

win32_app_handle::win32_app_handle(page_events &events, ui_queue &ui)
    : m_events(events), m_ui(ui), m_watch([&events](std::string detail) {
        events.send(folder_changed_event, std::move(detail));
      }) {}

result<std::filesystem::path> win32_app_handle::app_data_dir() {
  return default_app_data_dir();
}

std::optional<std::string>
win32_app_handle::pick_folder(const std::optional<std::string> &start_folder) {
  return pick_folder_blocking(start_folder);
}

void win32_app_handle::send_event(std::string_view name, std::string detail_json) {
  m_events.send(name, std::move(detail_json));
}

// The installer stays open, unshared for writing and deleting, until the process is created.
result<void> win32_app_handle::start_installer(const installer_file &installer) {
  return start_installer_and_exit(installer.path());
}

result<void> win32_app_handle::copy_image_to_clipboard(media::rgba_image image,
                                                       const std::string &source_path) {
  return put_image_on_clipboard(image, source_path);
}

result<void> win32_app_handle::copy_file_to_clipboard(const std::string &path) {
  return put_file_on_clipboard(path);
}

result<void> win32_app_handle::copy_files_to_clipboard(const std::vector<std::string> &paths) {
  return put_files_on_clipboard(paths);
}

// Asynchronous: the window's own thread minimises it, the worker does not wait on the UI.
result<void> win32_app_handle::minimize_window() {
  if (m_window == nullptr)
    return fail("no window is open");
  ::ShowWindowAsync(m_window, SW_MINIMIZE);
  return {};
}

void win32_app_handle::desktop_settings_changed(const desktop_settings &settings) {
  if (m_on_desktop_settings)
    m_ui.run_on_main([this, settings] { m_on_desktop_settings(settings); });
}

result<void> win32_app_handle::start_file_drag(const std::string &path) {
  if (m_window == nullptr)
    return fail("no window is open");
  // a drag begun after the release would wait for the next click to drop
  if (!primary_button_held())
    return fail("the mouse button is no longer held");
  auto data = new_file_data_object(path);
  if (!data)
    return fail(data.error());
  m_ui.run_on_main([this, data = data.value()] {
    // a drop back on this window is the picture coming home, not one to keep
    set_own_drag_running(true);
    auto dropped = drag_data_object(data);
    set_own_drag_running(false);
    data->Release();
    if (!dropped) {
      std::fprintf(stderr, "%s\n", dropped.error().message.c_str());
      std::fflush(stderr);
    }
    m_events.send(file_drag_ended_event, "null");
  });
  return {};
}

result<picture_sources> win32_app_handle::read_clipboard_pictures() {
  return host::read_clipboard_pictures();
}

result<void> win32_app_handle::watch_folder(const std::optional<std::string> &folder) {
  return m_watch.watch(folder);
}

result<void> win32_app_handle::show_in_folder(const std::string &path) {
  return show_in_file_manager(path);
}

} // namespace meme::host
