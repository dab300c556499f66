#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string_view>

namespace meme {

// Starts updates/update.exe of the app data directory once its signature proves that
// `publisher` made it (see installer_trust.hpp); on success the process ends with exit code 0
// and this never returns. With an empty identity every file is refused.
[[nodiscard]] result<void> apply_update(app_handle &app, std::string_view publisher);

// The same with the build's own publisher identity.
[[nodiscard]] result<void> apply_update(app_handle &app);

} // namespace meme
