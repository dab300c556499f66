#pragma once

#include "commands/desktop_settings.hpp"
#include "commands/find_duplicates.hpp"
#include "commands/import_folder.hpp"
#include "commands/import_pictures.hpp"
#include "commands/picture_outcomes.hpp"
#include "commands/picture_times.hpp"
#include "commands/picture_words.hpp"
#include "commands/scan_folder.hpp"
#include "commands/send_counts.hpp"
#include "commands/sticker_folders.hpp"
#include "commands/update_manifest.hpp"
#include "core/file_identity.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>
#include <vector>

namespace meme {

// The JSON text of each command's result, as the page reads it: keys in the page's order,
// compact, a missing value as null.

[[nodiscard]] std::string text_of(const std::string &value);
[[nodiscard]] std::string text_of(const std::optional<std::string> &value);
[[nodiscard]] std::string text_of(const std::vector<std::string> &values);
// identity_text, as a string
[[nodiscard]] std::string text_of(const file_identity &identity);
// identity_text of each, null where it could not be asked
[[nodiscard]] std::string text_of(const std::vector<std::optional<file_identity>> &identities);
// The picture records: {"name", "path", "is_tagged", "tags"} each.
[[nodiscard]] std::string text_of(const std::vector<meme_file> &files);
[[nodiscard]] std::string text_of(const update_info &info);
[[nodiscard]] std::string text_of(const import_outcome &outcome);
[[nodiscard]] std::string text_of(const duplicates_found &found);
// {"readings": [{"filePath", "text"}], "done", "total"}
[[nodiscard]] std::string text_of(const picture_words_known &known);
// {"added", "identities" (identity_text of each added), "existing", "repeated", "refused",
// "skipped", "truncated", "stopped"}
[[nodiscard]] std::string text_of(const folder_import_outcome &outcome);
// [{"name", "path"}]
[[nodiscard]] std::string text_of(const std::vector<sticker_folder> &folders);
// One outcome per picture of a batch, in order: {"path": new path, "identity": the file's} or
// {"error": text}; the identity is null where it could not be asked.
[[nodiscard]] std::string text_of(const picture_outcomes &outcomes);
// {"closeToTray", "startAtLogin", "trayAvailable"}
[[nodiscard]] std::string text_of(const desktop_state &state);

// {path: count, ...} in the file's order.
[[nodiscard]] std::string text_of(const std::vector<send_count> &counts);
// {"names": the names joined by "/", "times": [milliseconds, ...]}
[[nodiscard]] std::string text_of(const picture_times &times);

// A command's outcome as the reply's text: the value's JSON, or the error as it stands.
template <typename T> [[nodiscard]] result<std::string> as_text(const result<T> &outcome) {
  return outcome.transform([](const T &value) { return text_of(value); });
}

[[nodiscard]] inline result<std::string> as_text(const result<void> &outcome) {
  return outcome.transform([] { return std::string("null"); });
}

} // namespace meme
