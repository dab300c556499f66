#include "commands/restore_names.hpp"

#include "commands/rename_with_tags.hpp"
#include "core/file_identity.hpp"

namespace meme {

std::vector<result<std::string>> restore_names(const std::vector<name_restore> &restores) {
  std::vector<result<std::string>> outcomes;
  outcomes.reserve(restores.size());
  for (const auto &restore : restores) {
    const auto left = restore.identity ? parse_identity(*restore.identity) : std::nullopt;
    const auto now = identity_of(restore.file_path);
    if (!now)
      outcomes.push_back(fail("File does not exist"));
    else if (!left || *left != *now)
      outcomes.push_back(fail(replaced_since));
    else
      outcomes.push_back(rename_to_name(restore.file_path, restore.name));
  }
  return outcomes;
}

} // namespace meme
