#include "commands/app_data_file.hpp"

#include "core/file_io.hpp"
#include "core/json_document.hpp"

#include "core/native_path.hpp"
#include "core/os_error.hpp"

#include <string>

namespace meme {

namespace {

result<nlohmann::ordered_json> read_document(const std::filesystem::path &file,
                                             std::string_view what) {
  return read_utf8_file(file)
      .transform_error(prefixed("Failed to read " + std::string(what) + ": "))
      .and_then([&](const std::string &text) {
        return parse_json_document(text).transform_error(
            prefixed("Failed to parse " + std::string(what) + ": "));
      });
}

// Moves the file to "<name>.damaged" (".damaged.2", ... when an earlier one is kept).
result<void> keep_aside(const std::filesystem::path &file) {
  const auto from = path_to_utf8(file);
  for (int n = 1; n <= 1000; ++n) {
    auto kept = from + ".damaged" + (n == 1 ? "" : "." + std::to_string(n));
    auto moved = rename_no_replace(from, kept);
    if (moved)
      return {};
    // gone meanwhile: a save beside this one has kept it
    if (!query_path(file))
      return {};
    if (!is_already_exists(moved.error().code))
      return moved.transform_error(prefixed("could not keep the damaged file: "));
  }
  return fail({0, "could not keep the damaged file: too many damaged files are kept"});
}

// A file that is there but cannot be read as a document may hold what the user would want back:
// it is kept aside before a new one takes its place. A folder in the way is no document and
// stays for the write to refuse.
result<void> keep_if_damaged(const std::filesystem::path &file) {
  const auto info = query_path(file);
  if (!info || !info->is_regular || read_document(file, "").has_value())
    return {};
  return keep_aside(file);
}

} // namespace

result<std::optional<nlohmann::ordered_json>>
read_app_data_file(app_handle &app, std::string_view file_name, std::string_view what) {
  auto dir = app.app_data_dir().transform_error(prefixed("Failed to get app data dir: "));
  if (!dir)
    return failure{dir.error()};
  const auto file = dir.value() / file_name;

  if (!query_path(file))
    return std::optional<nlohmann::ordered_json>{};

  return read_document(file, what).transform([](nlohmann::ordered_json &&document) {
    return std::optional<nlohmann::ordered_json>(std::move(document));
  });
}

result<void> write_app_data_file(app_handle &app, std::string_view file_name, std::string_view what,
                                 const nlohmann::ordered_json &document) {
  auto dir = app.app_data_dir().transform_error(prefixed("Failed to get app data dir: "));
  if (!dir)
    return failure{dir.error()};

  if (auto made = make_directories(dir.value()); !made)
    return made.transform_error(prefixed("Failed to create app data dir: "));

  const auto failed_to_write = prefixed("Failed to write " + std::string(what) + ": ");
  std::string text;
  try {
    text = document.dump();
  } catch (const nlohmann::ordered_json::type_error &e) {
    // Only text that is not UTF-8 gets here; the bridge never delivers such text.
    return fail(failed_to_write({0, e.what()}));
  }
  const auto file = dir.value() / file_name;
  if (auto kept = keep_if_damaged(file); !kept)
    return kept.transform_error(failed_to_write);
  return replace_file_atomically(file, text).transform_error(failed_to_write);
}

result<void> keep_app_data_file(app_handle &app, std::string_view file_name) {
  auto dir = app.app_data_dir().transform_error(prefixed("Failed to get app data dir: "));
  if (!dir)
    return failure{dir.error()};
  const auto file = dir.value() / file_name;
  const auto info = query_path(file);
  return info && info->is_regular ? keep_aside(file) : result<void>{};
}

} // namespace meme
