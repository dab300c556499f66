#pragma once

#include "commands/update_manifest.hpp"
#include "commands/update_settings.hpp"
#include "core/result.hpp"

namespace meme {

// Fetches and checks the release manifest of `server`; one GET, nothing written.
[[nodiscard]] result<update_info> check_for_updates(const update_server &server);

// The same against the build's own update server.
[[nodiscard]] result<update_info> check_for_updates();

} // namespace meme
