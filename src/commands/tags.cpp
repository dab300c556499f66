#include "commands/tags.hpp"

#include "commands/app_data_file.hpp"

namespace meme {

namespace {
constexpr std::string_view file_name = "tags.json";
constexpr std::string_view key = "tags";
} // namespace

result<std::vector<std::string>> load_tags(app_handle &app) {
  auto document = read_app_data_file(app, file_name, "tags");
  if (!document)
    return failure{document.error()};
  std::vector<std::string> tags;
  const auto &doc = document.value();
  if (!doc || !doc->is_object())
    return tags;
  const auto it = doc->find(key);
  if (it == doc->end() || !it->is_array())
    return tags;
  for (const auto &element : *it)
    if (element.is_string())
      tags.push_back(element.get<std::string>());
  return tags;
}

result<void> save_tags(app_handle &app, const std::vector<std::string> &tags) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document[key] = tags;
  return write_app_data_file(app, file_name, "tags", document);
}

} // namespace meme
