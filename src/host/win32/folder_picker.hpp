#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace meme::host {

// Shows the system's folder dialog, without an owner so every window stays usable, on a thread
// of its own with COM initialised there, and waits for it. The chosen folder's path as UTF-8;
// nullopt when the user cancelled or the path is not valid UTF-16. It opens on `start_folder`, or
// on the user's pictures folder when that is nullopt or not a folder there.
[[nodiscard]] std::optional<std::string>
pick_folder_blocking(const std::optional<std::string> &start_folder);

// The path of the folder the dialog opens on for `start_folder`, as the shell item gives it;
// nullopt when neither it nor the pictures folder is there. COM must be initialised.
[[nodiscard]] std::optional<std::string>
start_folder_path(const std::optional<std::string> &start_folder);

// A path from the dialog as UTF-8; nullopt when it holds an unpaired surrogate.
[[nodiscard]] std::optional<std::string> strict_utf8(std::wstring_view utf16);

} // namespace meme::host
