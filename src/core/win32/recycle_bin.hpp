#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace meme::win32 {

// The current user's folder of the recycle bin on the volume that holds `path` (an ordinary full
// path): <volume>\$Recycle.Bin\<the user's SID>, where the shell keeps each deleted file as
// $R<key><extension> beside $I<key><extension>, the record of where it came from.
[[nodiscard]] std::optional<std::wstring> recycle_bin_folder(const std::wstring &path);

// The original path an $I record names (its version 1 or 2 form); nullopt for anything else.
[[nodiscard]] std::optional<std::wstring> recycled_from(std::string_view record);

} // namespace meme::win32
