#include "host/gtk/gtk_app_handle.hpp"

#include "commands/desktop_settings.hpp"
#include "core/app_data_dir.hpp"
#include "host/gtk/clipboard.hpp"
#include "host/gtk/clipboard_read.hpp"
#include "host/gtk/file_drag.hpp"
#include "host/gtk/folder_picker.hpp"
#include "host/gtk/glib_support.hpp"
#include "host/gtk/process_start.hpp"
#include "host/gtk/show_in_folder.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace meme::host {

gtk_app_handle::gtk_app_handle(page_events &events, ui_queue &ui)
    : m_events(events), m_ui(ui), m_watch([&events](std::string detail) {
        events.send(folder_changed_event, std::move(detail));
      }) {}

result<std::filesystem::path> gtk_app_handle::app_data_dir() {
  return default_app_data_dir();
}

std::optional<std::string>
gtk_app_handle::pick_folder(const std::optional<std::string> &start_folder) {
  return pick_folder_blocking(owner_, start_folder, m_ui);
}

void gtk_app_handle::send_event(std::string_view name, std::string detail_json) {
  m_events.send(name, std::move(detail_json));
}

result<void> gtk_app_handle::start_installer(const installer_file &installer) {
  return start_installer_and_exit(static_cast<int>(installer.handle()), installer.path());
}

// The task owns its inputs, so nothing of the waiting worker's frame is touched on the main
// thread.
template <typename F> auto gtk_app_handle::on_main_and_wait(F &&task) {
  using outcome_type = decltype(task());
  auto outcome = std::make_shared<std::promise<outcome_type>>();
  auto answer = outcome->get_future();
  m_ui.run_on_main(
      [outcome, task = std::forward<F>(task)]() mutable { outcome->set_value(task()); });
  return answer.get();
}

result<void> gtk_app_handle::copy_image_to_clipboard(media::rgba_image image,
                                                     const std::string &source_path) {
  auto pixels = std::make_shared<media::rgba_image>(std::move(image));
  return on_main_and_wait(
      [pixels, source_path] { return put_image_on_clipboard(std::move(*pixels), source_path); });
}

result<void> gtk_app_handle::copy_file_to_clipboard(const std::string &path) {
  return on_main_and_wait([path] { return put_file_on_clipboard(path); });
}

result<void> gtk_app_handle::copy_files_to_clipboard(const std::vector<std::string> &paths) {
  return on_main_and_wait([paths] { return put_files_on_clipboard(paths); });
}

result<void> gtk_app_handle::start_file_drag(const std::string &path) {
  // the icon is read here, so the main thread only starts the drag
  auto icon = std::make_shared<g_ptr<GdkPixbuf>>(new_drag_icon(path));
  return on_main_and_wait([path, icon] { return begin_file_drag(path, icon->release()); });
}

result<void> gtk_app_handle::minimize_window() {
  if (owner_ == nullptr)
    return fail("no window is open");
  m_ui.run_on_main([owner = owner_] { gtk_window_iconify(owner); });
  return {};
}

void gtk_app_handle::desktop_settings_changed(const desktop_settings &settings) {
  if (m_on_desktop_settings)
    m_ui.run_on_main([this, settings] { m_on_desktop_settings(settings); });
}

result<picture_sources> gtk_app_handle::read_clipboard_pictures() {
  return on_main_and_wait([] { return host::read_clipboard_pictures(); });
}

result<void> gtk_app_handle::watch_folder(const std::optional<std::string> &folder) {
  return on_main_and_wait([this, folder] { return m_watch.watch(folder); });
}

result<void> gtk_app_handle::show_in_folder(const std::string &path) {
  return show_in_file_manager(path);
}

} // namespace meme::host
