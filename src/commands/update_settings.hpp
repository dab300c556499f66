#pragma once

#include "net/http_get.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace meme {

// The platform segment of the manifest's path on the update server ("linux-x86_64",
// "windows-x86_64"), chosen by the build.
extern const std::string_view update_platform;

// Where updates come from, fixed when the program is built.
struct update_server {
  std::string base_url; // scheme and host, no trailing slash; empty: this build has none
  bool allow_http = false;
  net::time_limits limits;
};

// The build's own settings, unless a developer tool replaced the base URL.
[[nodiscard]] update_server built_in_update_server();

// Whose installers apply_update starts (see installer_trust.hpp); empty: this build starts none.
[[nodiscard]] std::string_view built_in_publisher();

// For meme-cmd only: points the update commands at another server (http allowed). The
// application never calls it.
void use_update_base_url(std::string base_url);

} // namespace meme
