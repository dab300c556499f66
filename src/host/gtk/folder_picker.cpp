#include "host/gtk/folder_picker.hpp"

#include "host/gtk/ui_queue.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace meme::host {

namespace {

using chosen_folder = std::promise<std::optional<std::string>>;

void on_chooser_response(GtkNativeDialog *chooser, gint response, gpointer data) {
  std::unique_ptr<std::shared_ptr<chosen_folder>> chosen(
      static_cast<std::shared_ptr<chosen_folder> *>(data));
  std::optional<std::string> folder;
  // Escape and the window's close button answer DELETE_EVENT, Cancel answers CANCEL.
  if (response == GTK_RESPONSE_ACCEPT) {
    char *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (name != nullptr && g_utf8_validate(name, -1, nullptr))
      folder = name;
    g_free(name);
  }
  (*chosen)->set_value(std::move(folder));
  g_object_unref(chooser);
}

// XDG_PICTURES_DIR when it names a folder that is there, else the home folder.
std::string pictures_folder() {
  const char *pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  if (pictures != nullptr && g_file_test(pictures, G_FILE_TEST_IS_DIR))
    return pictures;
  return g_get_home_dir();
}

// Modal and transient for the main window: while it is open the window takes no clicks, so a
// second click cannot open a second chooser.
void open_folder_chooser(GtkWindow *owner, const std::string &start_folder,
                         std::shared_ptr<chosen_folder> chosen) {
  GtkFileChooserNative *chooser = gtk_file_chooser_native_new(
      "选择文件夹", owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // Left alone, GTK opens on its recent files, where a typed folder cannot be chosen.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start_folder.c_str());
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response),
                   new std::shared_ptr<chosen_folder>(std::move(chosen)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

} // namespace

std::optional<std::string> pick_folder_blocking(GtkWindow *owner,
                                                const std::optional<std::string> &start_folder,
                                                ui_queue &ui) {
  auto chosen = std::make_shared<chosen_folder>();
  auto answer = chosen->get_future();
  // The chooser takes file names in the file system's encoding.
  std::string start;
  if (start_folder) {
    if (char *name = g_filename_from_utf8(start_folder->c_str(), -1, nullptr, nullptr, nullptr)) {
      start = name;
      g_free(name);
    }
  }
  ui.run_on_main([owner, start, chosen] {
    open_folder_chooser(owner, start.empty() ? pictures_folder() : start, chosen);
  });
  return answer.get();
}

} // namespace meme::host
