#pragma once

#include "commands/installer_file.hpp"
#include "core/app_data_dir.hpp"
#include "core/result.hpp"
#include "core/shared_bytes.hpp"
#include "media/picture.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meme {

struct desktop_settings; // commands/desktop_settings.hpp

// Picture bytes as the clipboard or a drop offered them, with their MIME type: "image/png",
// "image/gif", "image/jpeg", "image/webp", "image/bmp" (a BMP file) or "image/dib" (a bitmap
// without its file header, as the Windows clipboard holds it). The bytes stay in the buffer the
// platform handed over where it lets us keep one: a large picture is never copied.
struct picture_data {
  shared_bytes bytes;
  std::string type;
  // Set, with no bytes, when the offer was larger than max_pasted_picture_bytes: the host left
  // it unread.
  std::uint64_t refused_size = 0;
};

// The most picture data a paste or a drop takes (files go by the folder's own rule). Stickers
// and GIFs are a few MB at most; the largest thing people paste is a screenshot, which a
// Windows bitmap of a 3840 x 2160 screen holds in 32 MiB, two such screens in 64.
inline constexpr std::uint64_t max_pasted_picture_bytes = std::uint64_t{64} << 20;

// The most a list of files (a uri list, CF_HDROP) may take: a thousand long paths.
inline constexpr std::uint64_t max_file_list_bytes = std::uint64_t{4} << 20;

// What the clipboard or a drop offers an import, as the host read it.
struct picture_sources {
  std::vector<picture_data> data;
  std::vector<std::string> files;  // UTF-8 paths
  std::optional<std::string> text; // read only when neither files nor a picture are offered
};

// What a command may ask of the running application. The host implements it; tests use a fake.
class app_handle {
public:
  virtual ~app_handle() = default;

  // The folder that holds settings.json, tags.json and updates/; resolved afresh on every call,
  // neither checked nor created. A failure carries the host's description.
  [[nodiscard]] virtual result<std::filesystem::path> app_data_dir() = 0;

  // Shows the native folder chooser, opened on `start_folder` (nullopt: the user's pictures
  // folder), and blocks the calling worker until it closes. nullopt when nothing was chosen or
  // the path is not valid UTF-8.
  [[nodiscard]] virtual std::optional<std::string>
  pick_folder(const std::optional<std::string> &start_folder) = 0;

  // Dispatches the DOM event `name` in the page with `detail_json` as its detail; returns at once.
  // Events sent from one thread arrive in the order sent.
  virtual void send_event(std::string_view name, std::string detail_json) = 0;

  // Starts the open `installer` itself (not whatever its name names by now) with no arguments, the
  // same environment, folder and standard handles, not waited for; on success ends this process
  // with exit code 0 and never returns.
  [[nodiscard]] virtual result<void> start_installer(const installer_file &installer) = 0;
  // Offers a decoded picture on the system clipboard as PNG and as a 32-bit BMP, each made only
  // when a paste asks for it, and as HTML showing the file at `source_path`. Blocks the calling
  // worker until the clipboard holds the picture. Where there is no desktop (meme-cmd) it fails.
  [[nodiscard]] virtual result<void> copy_image_to_clipboard(media::rgba_image,
                                                             const std::string & /*source_path*/) {
    return fail("no clipboard is available");
  }

  // Minimises the main window, so the focus goes back to the program the user came from; returns
  // at once. Where there is no window (meme-cmd) it fails.
  [[nodiscard]] virtual result<void> minimize_window() { return fail("no window is open"); }

  // Offers a file on the system clipboard as a file list, the form in which the desktop's file
  // manager copies files. Blocks the calling worker until the clipboard holds it.
  [[nodiscard]] virtual result<void> copy_file_to_clipboard(const std::string &) {
    return fail("no clipboard is available");
  }

  // Offers several files on the system clipboard as one file list, in the given order, as the
  // file manager copies a selection. Blocks the calling worker until the clipboard holds them.
  [[nodiscard]] virtual result<void> copy_files_to_clipboard(const std::vector<std::string> &) {
    return fail("no clipboard is available");
  }

  // Starts the system's drag of the file at `path` from the main window, where the user still
  // holds the mouse button; returns once the drag has begun or failed to, the drop comes later.
  // When the drag ends the page gets the event "file_drag_ended". Where there is no window
  // (meme-cmd) it fails.
  [[nodiscard]] virtual result<void> start_file_drag(const std::string &) {
    return fail("no window is open");
  }

  // What the clipboard offers an import: its files, else its picture in the first of GIF, PNG,
  // WebP, JPEG, BMP that it holds, else its text. Blocks the calling worker. Where there is no
  // desktop (meme-cmd) it fails.
  [[nodiscard]] virtual result<picture_sources> read_clipboard_pictures() {
    return fail("no clipboard is available");
  }

  // What was last dropped on the window from another program, taken (a second call answers
  // nothing); empty when nothing was dropped.
  [[nodiscard]] virtual picture_sources take_dropped_pictures() { return {}; }

  // Watches the folder (UTF-8, an existing folder) instead of the one watched before and sends
  // what other programs change in it to the page as folder_changed events, in batches
  // (commands/folder_changes.hpp); nullopt stops. Returns once the watch runs: a change made
  // after that is sent. Where there is no page (meme-cmd) it fails.
  [[nodiscard]] virtual result<void> watch_folder(const std::optional<std::string> &) {
    return fail("no window is open");
  }

  // Whether the desktop shows a tray icon now (Linux: a StatusNotifierItem host is running).
  [[nodiscard]] virtual bool tray_available() { return false; }

  // The desktop settings were saved: the host closes to the tray, or not, from now on.
  virtual void desktop_settings_changed(const desktop_settings &) {}

  // The folder for files the program makes and can make again (the GIFs of animated WebP
  // pictures); computed, neither checked nor created.
  [[nodiscard]] virtual result<std::filesystem::path> cache_dir() { return default_cache_dir(); }

  // Opens the desktop's file manager on the folder of `path` with the file selected; returns
  // once the file manager was asked. Where there is no desktop (meme-cmd) it fails.
  [[nodiscard]] virtual result<void> show_in_folder(const std::string &) {
    return fail("no window is open");
  }
};

} // namespace meme
