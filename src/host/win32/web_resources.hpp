#pragma once

#include "host/win32/ui_queue.hpp"
#include "host/win32/webview2.hpp"
#include "web/stored_pages.hpp"
#include "web/web_answer.hpp"

#include <cstdint>
#include <span>

namespace meme::host {

// Pictures up to this size are answered from memory, read on the picture readers: the web view
// may read a response's stream by way of the thread that made it (the window's) unless the stream
// is agile. Larger pictures are streamed from an agile stream over the open file.
inline constexpr std::uint64_t in_memory_answer_bytes = std::uint64_t{4} << 20;

// `answer` with its open file read into its body when the file holds at most `cap` bytes; a larger
// one stays open. A read that fails answers 500. Runs on a picture reader.
[[nodiscard]] web_answer read_into_memory(web_answer answer,
                                          std::uint64_t cap = in_memory_answer_bytes);

// Serves the page origin from `pages` and the asset origin from local files, through the view's
// WebResourceRequested; nothing of either origin reaches the network. Files are opened on
// threads of their own, so a slow share never holds up the commands' pool, nor they the files.
void install_web_resources(webview2::ICoreWebView2 *view, webview2::ICoreWebView2Environment *env,
                           ui_queue &ui, std::span<const stored_page> pages);

} // namespace meme::host
