#include "commands/app_data_file.hpp"

#include "core/file_io.hpp"
#include "core/json_document.hpp"
#include "core/os_error.hpp"

#include <string>

namespace meme {

result<std::optional<nlohmann::ordered_json>>
read_app_data_file(app_handle &app, std::string_view file_name, std::string_view what) {
  auto dir = app.app_data_dir();
  if (!dir)
    return fail("Failed to get app data dir: " + dir.error());
  const auto file = dir.value() / file_name;

  if (!query_path(file))
    return std::optional<nlohmann::ordered_json>{};

  auto text = read_utf8_file(file);
  if (!text)
    return fail("Failed to read " + std::string(what) + ": " + text.error());
  auto document = parse_json_document(text.value());
  if (!document)
    return fail("Failed to parse " + std::string(what) + ": " + document.error());
  return std::optional<nlohmann::ordered_json>(std::move(document).value());
}

result<void> write_app_data_file(app_handle &app, std::string_view file_name, std::string_view what,
                                 const nlohmann::ordered_json &document) {
  auto dir = app.app_data_dir();
  if (!dir)
    return fail("Failed to get app data dir: " + dir.error());

  if (const int err = make_directories(dir.value()); err != 0)
    return fail("Failed to create app data dir: " + os_error_text(err));

  std::string text;
  try {
    text = document.dump();
  } catch (const nlohmann::ordered_json::type_error &e) {
    // Only text that is not UTF-8 gets here; the bridge never delivers such text.
    return fail("Failed to write " + std::string(what) + ": " + e.what());
  }
  if (auto written = replace_file_atomically(dir.value() / file_name, text); !written)
    return fail("Failed to write " + std::string(what) + ": " + written.error());
  return {};
}

} // namespace meme
