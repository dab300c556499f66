#pragma once

namespace meme::testing_support {

// How libcurl describes the failures the update tests provoke.
inline constexpr const char *refused_connection_text = "Couldn't connect to server";
inline constexpr const char *stalled_server_text = "Operation too slow";
// The system's text when a file stands where the update folder should be.
inline constexpr const char *file_in_the_way_text = "Not a directory (os error 20)";

} // namespace meme::testing_support
