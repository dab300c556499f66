#pragma once

#include "core/signed_file.hpp"
#include "net/http_get.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace meme {

// The platform segment of the manifest's path on the update server.
inline constexpr std::string_view update_platform = "linux-x86_64";

// Where updates come from, fixed when the program is built.
struct update_server {
  std::string base_url; // scheme and host, no trailing slash; empty: this build has none
  bool allow_http = false;
  net::time_limits limits;
};

// The build's own settings, unless a developer tool replaced the base URL.
[[nodiscard]] update_server built_in_update_server();

// The key whose signatures apply_update accepts; nullopt: this build accepts no installer.
[[nodiscard]] std::optional<ed25519_public_key> built_in_publisher_key();

// For meme-cmd only: points the update commands at another server (http allowed). The
// application never calls it.
void use_update_base_url(std::string base_url);

} // namespace meme
