#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace meme {

// What a command may ask of the running application. The host implements it; tests use a fake.
class app_handle {
public:
  virtual ~app_handle() = default;

  // The folder that holds settings.json, tags.json and updates/; resolved afresh on every call,
  // neither checked nor created. A failure carries the host's description.
  [[nodiscard]] virtual result<std::filesystem::path> app_data_dir() = 0;

  // Shows the native folder chooser and blocks the calling worker until it closes.
  // nullopt when nothing was chosen or the path is not valid UTF-8.
  [[nodiscard]] virtual std::optional<std::string> pick_folder() = 0;
};

} // namespace meme
