#pragma once

#include "bridge/stored_pages.hpp"
#include "core/regular_file.hpp"
#include "host/win32/ui_queue.hpp"
#include "host/win32/webview2.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace meme::host {

// One answer to a request of the web view.
struct resource_answer {
  int status = 200;
  std::string content_type;
  std::string body;
  // When open, the answer's body is this file, streamed as the view reads it.
  regular_file file;
};

// What the page origin answers for `url_path` (still percent-encoded): the stored page by the
// stored-page fallback rules, or 404 when the program holds no start page at all.
[[nodiscard]] resource_answer stored_page_answer(std::span<const stored_page> pages,
                                                 std::string_view url_path);

// The file an asset URL names: the page puts the whole Windows path, encodeURIComponent'ed,
// after the host's "/". nullopt for what asset_file_path refuses (a ".." component, a NUL, no
// file name) and for the device namespace (\\.\).
[[nodiscard]] std::optional<std::string> local_file_path(std::string_view url_path);

// The answer for a local file: the open file with the type its extension names; 403 for what
// is not a regular file, 413 for one past the picture cap, 404 for one that cannot be opened.
[[nodiscard]] resource_answer local_file_answer(const std::string &utf8_path);

// The answer for a picture as the grid shows it (an asset URL whose query holds "thumb"): its
// thumbnail as a PNG, kept under `thumbnail_dir`, for a big picture; otherwise the same as
// local_file_answer.
[[nodiscard]] resource_answer
grid_picture_answer(const std::string &utf8_path,
                    const std::optional<std::filesystem::path> &thumbnail_dir);

// Pictures up to this size are answered from memory, read on the picture readers: the web view
// may read a response's stream by way of the thread that made it (the window's) unless the stream
// is agile. Larger pictures are streamed from an agile stream over the open file.
inline constexpr std::uint64_t in_memory_answer_bytes = std::uint64_t{4} << 20;

// `answer` with its open file read into its body when the file holds at most `cap` bytes; a larger
// one stays open. A read that fails answers 500. Runs on a picture reader.
[[nodiscard]] resource_answer read_into_memory(resource_answer answer,
                                               std::uint64_t cap = in_memory_answer_bytes);

// Serves the page origin from `pages` and the asset origin from local files, through the view's
// WebResourceRequested; nothing of either origin reaches the network. Files are opened on
// threads of their own, so a slow share never holds up the commands' pool, nor they the files.
void install_web_resources(webview2::ICoreWebView2 *view, webview2::ICoreWebView2Environment *env,
                           ui_queue &ui, std::span<const stored_page> pages);

} // namespace meme::host
