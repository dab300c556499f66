#pragma once

#include <string_view>

namespace meme::host {

// A picture dragged out of the window (start_file_drag): both hosts tell the page with this event
// when the drag has ended, dropped or not.
inline constexpr std::string_view file_drag_ended_event = "file_drag_ended";

} // namespace meme::host
