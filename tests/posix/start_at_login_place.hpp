#pragma once

#include "commands/start_at_login.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace meme::testing_support {

// The start at login goes into the test's own folder: $XDG_CONFIG_HOME/autostart there.
inline void keep_start_at_login_in(const std::filesystem::path &root) {
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
}

// The autostart entry's text; nullopt while there is none.
inline std::optional<std::string> registered_start_at_login() {
  auto place = start_at_login_place();
  if (!place || !std::filesystem::exists(place.value()))
    return std::nullopt;
  std::ifstream in(place.value(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace meme::testing_support
