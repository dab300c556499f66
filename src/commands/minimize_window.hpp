#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

namespace meme {

// Minimises the application's window, as its title bar's button would.
[[nodiscard]] result<void> minimize_window(app_handle &app);

} // namespace meme
