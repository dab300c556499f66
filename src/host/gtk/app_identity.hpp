#pragma once

#include <cstddef>

namespace meme::host {

inline constexpr const char *product_name = "糯糯表情包管理器";
inline constexpr const char *program_name = "nuonuo-meme";
inline constexpr int window_width = 1200;
inline constexpr int window_height = 800;
// The smallest page the layout holds at: eight columns of pictures, a page of them and the page
// bar on one line with four-digit page numbers.
inline constexpr int minimum_page_width = 1024;
inline constexpr int minimum_page_height = 640;
inline constexpr const char *start_page = "app://localhost/";
inline constexpr const char *page_origin = "app://localhost";
inline constexpr std::size_t worker_threads = 8;

// The test build lets WebKitWebDriver drive the window; the shipped build never does.
inline constexpr bool automation_build = MEME_AUTOMATION;

} // namespace meme::host
