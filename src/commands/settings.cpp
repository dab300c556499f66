#include "commands/settings.hpp"

#include "commands/app_data_file.hpp"

namespace meme {

namespace {
constexpr std::string_view file_name = "settings.json";
constexpr std::string_view key = "folder_path";
} // namespace

result<std::optional<std::string>> load_settings(app_handle &app) {
  auto document = read_app_data_file(app, file_name, "settings");
  if (!document)
    return failure{document.error()};
  const auto &doc = document.value();
  if (!doc || !doc->is_object())
    return std::optional<std::string>{};
  const auto it = doc->find(key);
  if (it == doc->end() || !it->is_string())
    return std::optional<std::string>{};
  return std::optional<std::string>(it->get<std::string>());
}

result<void> save_settings(app_handle &app, const std::string &folder_path) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document[key] = folder_path;
  return write_app_data_file(app, file_name, "settings", document);
}

} // namespace meme
