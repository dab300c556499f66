#pragma once

#include "core/result.hpp"

#include <filesystem>

namespace meme::host {

// Starts `program` with no arguments, this process's environment, folder and standard handles,
// no shell and no elevation, without waiting, then ends this process with exit code 0.
// Returns only when the program could not be started: "Failed to start installer: " + why.
[[nodiscard]] result<void> start_installer_and_exit(const std::filesystem::path &program);

} // namespace meme::host
