#include "commands/app_data_file.hpp"

#include "core/file_io.hpp"
#include "core/json_document.hpp"
#include "core/os_error.hpp"

#include <string>
#include <system_error>

#include <sys/stat.h>

namespace meme {

result<std::optional<nlohmann::ordered_json>>
read_app_data_file(app_handle &app, std::string_view file_name, std::string_view what) {
  auto dir = app.app_data_dir();
  if (!dir)
    return fail("Failed to get app data dir: " + dir.error());
  const auto file = dir.value() / file_name;

  struct stat st {};
  if (::stat(file.c_str(), &st) != 0)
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

  std::error_code ec;
  std::filesystem::create_directories(dir.value(), ec);
  if (ec)
    return fail("Failed to create app data dir: " + os_error_text(ec.value()));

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
