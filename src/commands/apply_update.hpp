#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"
#include "core/signed_file.hpp"

#include <optional>

namespace meme {

// Starts updates/update.exe of the app data directory once its signature proves that the holder
// of `publisher_key` made it; on success the process ends with exit code 0 and this never
// returns. Without a key every file is refused.
[[nodiscard]] result<void> apply_update(app_handle &app,
                                        const std::optional<ed25519_public_key> &publisher_key);

// The same with the build's own publisher key.
[[nodiscard]] result<void> apply_update(app_handle &app);

} // namespace meme
