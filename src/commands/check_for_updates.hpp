#pragma once

#include "commands/update_settings.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <string>

namespace meme {

// An available release, as the update server publishes it.
struct update_info {
  std::string version;
  std::string download_url;
  std::string changelog;
  std::uint64_t size = 0;
};

// Fetches and checks the release manifest of `server`; one GET, nothing written.
[[nodiscard]] result<update_info> check_for_updates(const update_server &server);

// The same against the build's own update server.
[[nodiscard]] result<update_info> check_for_updates();

} // namespace meme
