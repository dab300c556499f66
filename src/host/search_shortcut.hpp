#pragma once

#include <string_view>

namespace meme::host {

// Ctrl+Alt+M from any program brings the window to the front; the page then opens the search
// view with the search box's text selected. Both hosts take the key; the page gets this event.
inline constexpr std::string_view search_shortcut_event = "search_shortcut";
inline constexpr const char *search_shortcut_name = "Ctrl+Alt+M";

} // namespace meme::host
