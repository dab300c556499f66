#pragma once

#include "commands/app_handle.hpp"
#include "commands/picture_outcomes.hpp"
#include "core/result.hpp"

#include <functional>
#include <string>
#include <vector>

namespace meme {

// One picture of a batch: its path and its complete new tag list, as rename_with_tags takes them.
struct rename_request {
  std::string file_path;
  std::vector<std::string> tags;
};

// Renames one picture; answers its new path.
using rename_one = std::function<result<std::string>(const rename_request &)>;

// Renames each picture in order with `rename` (rename_with_tags unless given), so each keeps its
// no-replace rule; answers one outcome per request, in order. A failure stops none of the others.
[[nodiscard]] std::vector<result<std::string>>
rename_batch(const std::vector<rename_request> &requests, const rename_one &rename = {});

// The command: renames each picture with rename_with_tags, with the identity of each file asked
// before its rename (the rename keeps it), then what follows every rename (follow_renames).
[[nodiscard]] picture_outcomes rename_batch(app_handle &app,
                                            const std::vector<rename_request> &renames);

} // namespace meme
