#include "bridge/command_table.hpp"

#include "bridge/arguments.hpp"
#include "bridge/json_replies.hpp"
#include "bridge/reply_parts.hpp"
#include "commands/animated_pictures.hpp"
#include "commands/app_version.hpp"
#include "commands/apply_update.hpp"
#include "commands/check_for_updates.hpp"
#include "commands/copy_files.hpp"
#include "commands/copy_image_file.hpp"
#include "commands/desktop_settings.hpp"
#include "commands/download_update.hpp"
#include "commands/find_duplicates.hpp"
#include "commands/picture_words.hpp"
#include "commands/identify_files.hpp"
#include "commands/import_folder.hpp"
#include "commands/import_pictures.hpp"
#include "commands/minimize_window.hpp"
#include "commands/picture_times.hpp"
#include "commands/recently_sent.hpp"
#include "commands/rename_batch.hpp"
#include "commands/rename_with_tags.hpp"
#include "commands/restore_names.hpp"
#include "commands/restore_trashed.hpp"
#include "commands/scan_folder.hpp"
#include "commands/scan_listing.hpp"
#include "commands/select_folder.hpp"
#include "commands/send_counts.hpp"
#include "commands/settings.hpp"
#include "commands/show_in_folder.hpp"
#include "commands/sort_order.hpp"
#include "commands/start_file_drag.hpp"
#include "commands/sticker_folders.hpp"
#include "commands/tags.hpp"
#include "commands/trash_imported.hpp"
#include "commands/trash_picture.hpp"
#include "commands/watch_folder.hpp"
#include "words/words_reader.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <span>

namespace meme {
namespace {

using nlohmann::json;

// One Tesseract engine per reading worker; none where the models are missing, which stops the
// reading rather than take every picture for one without words.
words_of_picture tesseract_words_reader() {
  auto reader = std::make_shared<words::words_reader>();
  if (!reader->models_loaded())
    return {};
  return [reader](const std::string &path) -> result<std::string> {
    return reader->read(path).transform(
        [](words::picture_reading &&reading) { return std::move(reading.text); });
  };
}

// Arguments are decoded into locals first, in the order of the command's parameters.
const auto table = std::to_array<command>({
    {"scan_folder",
     [](const json &args, app_handle &) -> result<std::string> {
       auto folder_path = arg<std::string>(args, "folderPath");
       // A listing, not records: a hundred thousand records cross the page's bridge in a
       // fraction of the time, and the page expands them (ui/bridge/scanListing.ts).
       return scan_folder_listing(folder_path).transform([](const std::string &listing) {
         return numbered_part(listing, 0);
       });
     },
     [](const json &args, app_handle &, const part_sink &part) {
       auto folder_path = arg<std::string>(args, "folderPath");
       // The page expands the first part while the rest is listed and sent.
       return scan_folder_listing_parts(folder_path, scan_part_sizes{1024, 8192}, part);
     },
     [](const json &args, app_handle &) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(scan_folder(folder_path));
     }},
    {"rename_with_tags",
     [](const json &args, app_handle &app) {
       auto file_path = arg<std::string>(args, "filePath");
       auto tags = arg<std::vector<std::string>>(args, "tags");
       return as_text(rename_with_tags(app, file_path, tags));
     }},
    // Passes over many pictures: one request per few hundred renames, each with its own outcome.
    {"rename_batch",
     [](const json &args, app_handle &app) -> result<std::string> {
       auto renames = arg<std::vector<rename_request>>(args, "renames");
       return text_of(rename_batch(app, renames));
     }},
    // Undo: exact names put back, untagged ones included, each only while its path holds the
    // file the step left there; one outcome per picture.
    {"restore_names",
     [](const json &args, app_handle &app) {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       auto names = arg<std::vector<std::string>>(args, "names");
       auto identities = arg<std::vector<std::optional<std::string>>>(args, "identities");
       return as_text(restore_names(app, file_paths, names, identities));
     }},
    // The identity of each file (identity_text), null where it cannot be asked: a save asks it
    // of its picture before the rename, which keeps it.
    {"identify_files",
     [](const json &args, app_handle &) -> result<std::string> {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       return text_of(identify_files(file_paths));
     }},
    {"select_folder",
     [](const json &, app_handle &app) -> result<std::string> {
       return text_of(select_folder(app));
     }},
    {"load_tags",
     [](const json &, app_handle &app) -> result<std::string> {
       return as_text(load_tags(app));
     }},
    {"save_tags",
     [](const json &args, app_handle &app) {
       auto tags = arg<std::vector<std::string>>(args, "tags");
       return as_text(save_tags(app, tags));
     }},
    {"load_settings", [](const json &, app_handle &app) { return as_text(load_settings(app)); }},
    {"save_settings",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(save_settings(app, folder_path));
     }},
    {"check_for_updates", [](const json &, app_handle &) { return as_text(check_for_updates()); }},
    {"download_update",
     [](const json &args, app_handle &app) {
       auto download_url = arg<std::string>(args, "downloadUrl");
       return as_text(download_update(app, download_url));
     }},
    {"apply_update", [](const json &, app_handle &app) { return as_text(apply_update(app)); }},
    {"copy_image_file",
     [](const json &args, app_handle &app) {
       auto file_path = arg<std::string>(args, "filePath");
       return as_text(copy_image_file_and_remember(app, file_path));
     }},
    // Several pictures as one file list on the clipboard.
    {"copy_files",
     [](const json &args, app_handle &app) {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       return as_text(copy_files(app, file_paths));
     }},
    {"get_recently_sent",
     [](const json &, app_handle &app) -> result<std::string> {
       return as_text(load_recently_sent(app));
     }},
    {"start_file_drag",
     [](const json &args, app_handle &app) {
       auto file_path = arg<std::string>(args, "filePath");
       return as_text(start_file_drag(app, file_path));
     }},
    {"import_clipboard",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(import_clipboard(app, folder_path));
     }},
    {"import_dropped",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(import_dropped(app, folder_path));
     }},
    // Answers the identity of the file that went, by which restore_trashed finds it again.
    {"trash_picture",
     [](const json &args, app_handle &) {
       auto file_path = arg<std::string>(args, "filePath");
       // only a keep in the duplicates view names a file to spare
       auto spare_identity = args.contains("spareIdentity")
                                 ? arg<std::optional<std::string>>(args, "spareIdentity")
                                 : std::nullopt;
       return as_text(trash_picture(file_path, spare_identity));
     }},
    // Undo of a delete: each picture back from the trash under its name, never over another
    // file; one outcome per picture ({"path"} or {"error": the sentence the page shows}).
    {"restore_trashed",
     [](const json &args, app_handle &) {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       auto identities = arg<std::vector<std::optional<std::string>>>(args, "identities");
       return as_text(restore_trashed(file_paths, identities));
     }},
    // The live folder: what other programs change in it reaches the page as events.
    {"watch_folder",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::optional<std::string>>(args, "folderPath");
       return as_text(watch_folder(app, folder_path));
     }},
    // Runs until done, with progress events; a newer search or a cancel stops it.
    {"find_duplicates",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(find_duplicates(app, folder_path));
     }},
    // The words read in the folder's pictures; the rest are read in the background.
    {"picture_words",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(picture_words(app, folder_path, tesseract_words_reader));
     }},
    {"stop_reading_words",
     [](const json &, app_handle &) -> result<std::string> {
       stop_reading_words();
       return std::string("{}");
     }},
    {"cancel_duplicates",
     [](const json &, app_handle &) -> result<std::string> {
       cancel_duplicates();
       return std::string("null");
     }},
    // Another folder's pictures, its subfolders' too, copied in: runs until done, with progress
    // events; a newer import or a cancel stops it, keeping what was added.
    {"import_folder",
     [](const json &args, app_handle &app) {
       auto folder_path = arg<std::string>(args, "folderPath");
       auto source_path = arg<std::string>(args, "sourcePath");
       return as_text(import_folder(app, folder_path, source_path));
     }},
    {"cancel_import_folder",
     [](const json &, app_handle &) -> result<std::string> {
       cancel_import_folder();
       return std::string("null");
     }},
    {"pick_import_folder",
     [](const json &, app_handle &app) -> result<std::string> {
       return text_of(pick_import_folder(app));
     }},
    // Where chat programs keep their users' saved stickers on this machine, offered first.
    {"find_sticker_folders",
     [](const json &, app_handle &) -> result<std::string> {
       return text_of(find_sticker_folders(this_user_sticker_roots()));
     }},
    // Undo of an import: its copies to the trash, each only while it is the file the import made.
    {"trash_imported",
     [](const json &args, app_handle &) {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       auto identities = arg<std::vector<std::optional<std::string>>>(args, "identities");
       return as_text(trash_imported(file_paths, identities));
     }},
    {"minimize_window",
     [](const json &, app_handle &app) { return as_text(minimize_window(app)); }},
    // Closing to the tray and the start at login, in a file of their own beside settings.json.
    {"load_desktop_settings",
     [](const json &, app_handle &app) { return as_text(load_desktop_settings(app)); }},
    {"save_desktop_settings",
     [](const json &args, app_handle &app) {
       auto close_to_tray = arg<bool>(args, "closeToTray");
       auto start_at_login = arg<bool>(args, "startAtLogin");
       return as_text(save_desktop_settings(app, {close_to_tray, start_at_login}));
     }},
    {"get_app_version",
     [](const json &, app_handle &) -> result<std::string> {
       return text_of(std::string(get_app_version()));
     }},
    // The grid's badge: which of the pictures it shows are animated WebP pictures.
    {"animated_pictures",
     [](const json &args, app_handle &) -> result<std::string> {
       auto file_paths = arg<std::vector<std::string>>(args, "filePaths");
       return text_of(animated_pictures(file_paths));
     }},
    {"show_in_folder",
     [](const json &args, app_handle &app) {
       auto file_path = arg<std::string>(args, "filePath");
       return as_text(show_in_folder(app, file_path));
      }},
    // The search view's orders: how often each picture was sent, when each was last written,
    // and the order chosen last.
    {"get_send_counts",
     [](const json &, app_handle &app) { return as_text(load_send_counts(app)); }},
    {"get_picture_times",
     [](const json &args, app_handle &) {
       auto folder_path = arg<std::string>(args, "folderPath");
       return as_text(list_picture_times(folder_path));
     }},
    {"load_sort_order",
     [](const json &, app_handle &app) { return as_text(load_sort_order(app)); }},
    {"save_sort_order",
     [](const json &args, app_handle &app) {
       auto order = arg<std::string>(args, "order");
       return as_text(save_sort_order(app, order));
     }},
});

} // namespace

std::span<const command> command_table() {
  return table;
}

const command *find_command(std::string_view name) {
  for (const auto &cmd : table)
    if (cmd.name == name)
      return &cmd;
  return nullptr;
}

} // namespace meme
