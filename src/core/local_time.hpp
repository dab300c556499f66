#pragma once

#include <ctime>

namespace meme {

// The calendar time now in the user's time zone.
[[nodiscard]] std::tm local_time_now();

} // namespace meme
