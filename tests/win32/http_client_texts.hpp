#pragma once

namespace meme::testing_support {

// How the WinHTTP client describes the failures the update tests provoke.
inline constexpr const char *refused_connection_text = "could not connect to the server";
inline constexpr const char *stalled_server_text = "the server did not answer in time";
// The system's text when a file stands where the update folder should be.
inline constexpr const char *file_in_the_way_text = "(os error 183)";

} // namespace meme::testing_support
