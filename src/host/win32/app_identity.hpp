#pragma once

namespace meme::host {

inline constexpr const wchar_t *product_name = L"糯糯表情包管理器";
inline constexpr int window_width = 1200; // logical pixels, scaled with the display
inline constexpr int window_height = 800;
// The smallest client area the page's layout holds at (logical pixels, as on the Linux host).
inline constexpr int minimum_page_width = 1024;
inline constexpr int minimum_page_height = 640;
inline constexpr unsigned worker_threads = 8;

// The page's own http origin and the one that serves local pictures. WebView2 hands requests to
// both to the host (WebResourceRequested); nothing is looked up on the network.
inline constexpr const wchar_t *page_origin = L"http://app.localhost";
inline constexpr const wchar_t *start_page = L"http://app.localhost/";
inline constexpr const wchar_t *asset_origin = L"http://asset.localhost";

// the page's --ow-bg-dark, painted before the first frame of the page
inline constexpr unsigned char background_red = 0x0f;
inline constexpr unsigned char background_green = 0x0f;
inline constexpr unsigned char background_blue = 0x23;

// Developer tools only in a debug build.
#ifdef NDEBUG
inline constexpr bool developer_build = false;
#else
inline constexpr bool developer_build = true;
#endif

} // namespace meme::host
