#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace meme {

// Gives the picture at `file_path` the name that carries `tags`, in its own folder; answers the
// new path. Never replaces another file.
[[nodiscard]] result<std::string> rename_with_tags(const std::string &file_path,
                                                   const std::vector<std::string> &tags);

// The command: the rename above, followed by what follows every rename (follow_renames).
[[nodiscard]] result<std::string> rename_with_tags(app_handle &app, const std::string &file_path,
                                                   const std::vector<std::string> &tags);

// Gives the picture at `file_path` the name `new_name` (one name, no folder) in its own folder;
// answers the new path. Never replaces another file. Undo puts names back through it.
[[nodiscard]] result<std::string> rename_to_name(const std::string &file_path,
                                                 std::string_view new_name);

// A change of letter case alone, where the folder takes the new name for the file itself and the
// system will not rename it directly, goes in two steps by way of a free temporary name: the
// picture's own name behind "rename-" and a random number, so that a stop between the steps
// leaves a picture the scan still lists, with its extension and tags.

// The first step: moves `from`, whose name is `name`, to a temporary name in `dir`; answers its
// path.
[[nodiscard]] result<std::string>
move_to_temporary_name(const std::string &from, std::string_view dir, std::string_view name);

// The second: moves `temp` to `to`, or back to `from` when that fails. When the move back fails
// too, the error names both paths.
[[nodiscard]] result<void> move_from_temporary_name(const std::string &temp, const std::string &to,
                                                    const std::string &from);

} // namespace meme
