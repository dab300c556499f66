#include "commands/sort_order.hpp"

#include "commands/app_data_file.hpp"

#include <algorithm>
#include <array>

namespace meme {

namespace {
constexpr std::string_view file_name = "sort_order.json";
constexpr std::string_view what = "sort order";
constexpr std::string_view key = "order";
constexpr std::array<std::string_view, 4> orders = {"default", "name", "added", "sent"};
} // namespace

bool is_sort_order(std::string_view order) {
  return std::find(orders.begin(), orders.end(), order) != orders.end();
}

result<std::optional<std::string>> load_sort_order(app_handle &app) {
  if (auto dir = app.app_data_dir(); !dir)
    return fail(prefixed("Failed to get app data dir: ")(dir.error()));
  auto document = read_app_data_file(app, file_name, what);
  // a preference: a file that does not read gives the default, and the next choice replaces it
  if (!document || !document.value() || !document.value()->is_object())
    return std::optional<std::string>{};
  const auto &doc = *document.value();
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_string() || !is_sort_order(it->get<std::string>()))
    return std::optional<std::string>{};
  return std::optional<std::string>(it->get<std::string>());
}

result<void> save_sort_order(app_handle &app, const std::string &order) {
  if (!is_sort_order(order))
    return fail("Unknown sort order: " + order);
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document[key] = order;
  return write_app_data_file(app, file_name, what, document);
}

} // namespace meme
