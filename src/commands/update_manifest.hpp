#pragma once

#include "core/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace meme {

// An available release, as the update server publishes it.
struct update_info {
  std::string version;
  std::string download_url;
  std::string changelog;
  std::uint64_t size = 0;
};

// Reads the release manifest's JSON text as `base_url`'s server sent it; touches nothing else.
[[nodiscard]] result<update_info> parse_update_manifest(std::string_view body,
                                                        std::string_view base_url);

} // namespace meme
