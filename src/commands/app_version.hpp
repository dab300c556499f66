#pragma once

#include <string_view>

namespace meme {

inline constexpr std::string_view app_version = "0.0.9";

[[nodiscard]] inline std::string_view get_app_version() {
  return app_version;
}

} // namespace meme
