#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace meme {

// The search view's order, remembered in sort_order.json of the app data directory, apart from
// settings.json, whose form stays the folder alone. One of "default" (the folder's), "name",
// "added" (newest first), "sent" (most sent first).
[[nodiscard]] bool is_sort_order(std::string_view order);

// The remembered order; nullopt when none is, or the file is damaged or names none of them (the
// view's default then). Only the app data directory's failure is an error.
[[nodiscard]] result<std::optional<std::string>> load_sort_order(app_handle &app);

// Replaces sort_order.json with {"order": order}; refuses any other text than the four.
[[nodiscard]] result<void> save_sort_order(app_handle &app, const std::string &order);

} // namespace meme
