#pragma once

#include "core/result.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace meme {

// Writes `content` to a fresh temporary file in `folder` and flushes it to disk; answers its
// path. The name starts with "." and ends in ".tmp", so no listing of pictures shows it. On
// failure nothing is left behind. Errors: the system's text and code. (In each platform's
// file_io.cpp, beside the atomic replace it shares its helpers with.)
[[nodiscard]] result<std::string> write_temporary_file(std::string_view folder,
                                                       std::string_view content);

// Writes `content` as a new file in `folder` under the first of name_for(1), name_for(2), ...
// (at most `attempts` names) that no entry bears, and answers its path. The whole content goes to
// a temporary file first, then a no-replace rename gives it its name: a half-written file never
// shows under the name, and nothing is ever replaced, even in a race. On failure nothing is left.
[[nodiscard]] result<std::string> write_new_file(std::string_view folder, std::string_view content,
                                                 const std::function<std::string(int)> &name_for,
                                                 int attempts = 1000);

} // namespace meme
