#pragma once

#include "commands/app_handle.hpp"

#include <optional>
#include <string>

namespace meme {

// The folder the user chose in the native chooser, or nullopt when none was chosen.
[[nodiscard]] inline std::optional<std::string> select_folder(app_handle &app) {
  return app.pick_folder();
}

} // namespace meme
