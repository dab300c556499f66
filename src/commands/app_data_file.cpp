#include "commands/app_data_file.hpp"

#include "core/file_io.hpp"
#include "core/json_document.hpp"

#include <string>

namespace meme {

result<std::optional<nlohmann::ordered_json>>
read_app_data_file(app_handle &app, std::string_view file_name, std::string_view what) {
  auto dir = app.app_data_dir().transform_error(prefixed("Failed to get app data dir: "));
  if (!dir)
    return failure{dir.error()};
  const auto file = dir.value() / file_name;

  if (!query_path(file))
    return std::optional<nlohmann::ordered_json>{};

  return read_utf8_file(file)
      .transform_error(prefixed("Failed to read " + std::string(what) + ": "))
      .and_then([&](const std::string &text) {
        return parse_json_document(text).transform_error(
            prefixed("Failed to parse " + std::string(what) + ": "));
      })
      .transform([](nlohmann::ordered_json &&document) {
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
  return replace_file_atomically(dir.value() / file_name, text).transform_error(failed_to_write);
}

} // namespace meme
