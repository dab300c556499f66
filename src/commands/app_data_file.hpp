#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string_view>

namespace meme {

// What the settings file and the vocabulary file have in common: where they lie, how they are
// read and how they are replaced. `what` names the file in error texts ("settings", "tags").

// The document in `file_name` of the app data directory; nullopt when the file cannot be found.
[[nodiscard]] result<std::optional<nlohmann::ordered_json>>
read_app_data_file(app_handle &app, std::string_view file_name, std::string_view what);

// Writes `document` compactly as the whole new content of `file_name`, in one step. A present file
// that cannot be read as a document is first kept beside it as "<file_name>.damaged" (then
// ".damaged.2", ".damaged.3", ...: an earlier kept file is never replaced); when it cannot be
// kept, nothing is written.
[[nodiscard]] result<void> write_app_data_file(app_handle &app, std::string_view file_name,
                                               std::string_view what,
                                               const nlohmann::ordered_json &document);

// Keeps the present file `file_name` beside it as write_app_data_file keeps a damaged one: for a
// document that reads but is not of the form its reader wants. Nothing to keep is no error.
[[nodiscard]] result<void> keep_app_data_file(app_handle &app, std::string_view file_name);

} // namespace meme
