#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <string_view>

namespace meme {

// Whether `installer` comes from `publisher`, the build's publisher identity: on Linux the
// 64 hex digits of the Ed25519 key whose signature block the file must end in; on Windows the
// subject of the code-signing certificate whose Authenticode signature the file must carry,
// valid under the system's trust policy. An empty identity refuses every file. The error says
// why the file was refused.
[[nodiscard]] result<void> verify_installer(const std::filesystem::path &installer,
                                            std::string_view publisher);

// Whatever a verified installer still needs before the system runs it. Errors: the system's text.
[[nodiscard]] result<void> make_startable(const std::filesystem::path &installer);

} // namespace meme
