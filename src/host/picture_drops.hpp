#pragma once

#include <string_view>

namespace meme::host {

// Pictures dropped on the window from another program: the host keeps them and sends the page
// this event; the page asks import_dropped to keep them in its folder. Both hosts.
inline constexpr std::string_view pictures_dropped_event = "pictures_dropped";

} // namespace meme::host
