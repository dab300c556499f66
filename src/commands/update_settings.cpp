#include "commands/update_settings.hpp"

#include <mutex>

// Set by CMake from MEME_UPDATE_BASE_URL, the platform's publisher identity
// (MEME_UPDATE_PUBLIC_KEY or MEME_UPDATE_PUBLISHER) and MEME_AUTOMATION.
#ifndef MEME_UPDATE_BASE_URL
#define MEME_UPDATE_BASE_URL ""
#endif
#ifndef MEME_UPDATE_PUBLISHER
#define MEME_UPDATE_PUBLISHER ""
#endif
#ifndef MEME_UPDATE_ALLOW_HTTP
#define MEME_UPDATE_ALLOW_HTTP 0
#endif

namespace meme {

const std::string_view update_platform = MEME_UPDATE_PLATFORM;

namespace {

std::mutex override_mutex;
std::optional<std::string> base_url_override;

} // namespace

update_server built_in_update_server() {
  std::lock_guard lock(override_mutex);
  if (base_url_override)
    return {*base_url_override, true, {}};
  return {MEME_UPDATE_BASE_URL, MEME_UPDATE_ALLOW_HTTP != 0, {}};
}

std::string_view built_in_publisher() {
  return MEME_UPDATE_PUBLISHER;
}

void use_update_base_url(std::string base_url) {
  while (!base_url.empty() && base_url.back() == '/')
    base_url.pop_back();
  std::lock_guard lock(override_mutex);
  base_url_override = std::move(base_url);
}

} // namespace meme
