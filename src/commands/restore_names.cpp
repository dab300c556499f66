#include "commands/restore_names.hpp"

#include "commands/follow_renames.hpp"
#include "commands/rename_with_tags.hpp"
#include "core/file_identity.hpp"

namespace meme {

picture_outcomes restore_names(const std::vector<name_restore> &restores) {
  picture_outcomes outcomes;
  outcomes.paths.reserve(restores.size());
  outcomes.identities.reserve(restores.size());
  for (const auto &restore : restores) {
    const auto left = restore.identity ? parse_identity(*restore.identity) : std::nullopt;
    // asked once: it is what the check compares and what the rename keeps for the answer
    const auto now = identity_of(restore.file_path);
    outcomes.identities.push_back(now);
    if (!now)
      outcomes.paths.push_back(fail("File does not exist"));
    else if (!left || *left != *now)
      outcomes.paths.push_back(fail(replaced_since));
    else
      outcomes.paths.push_back(rename_to_name(restore.file_path, restore.name));
  }
  return outcomes;
}

result<picture_outcomes> restore_names(app_handle &app, const std::vector<std::string> &file_paths,
                                       const std::vector<std::string> &names,
                                       const std::vector<std::optional<std::string>> &identities) {
  if (file_paths.size() != names.size() || file_paths.size() != identities.size())
    return fail("filePaths, names and identities differ in length");
  std::vector<name_restore> restores;
  restores.reserve(file_paths.size());
  for (std::size_t i = 0; i < file_paths.size(); ++i)
    restores.push_back({file_paths[i], names[i], identities[i]});
  picture_outcomes outcomes = restore_names(restores);
  follow_renames(app, file_paths, outcomes.paths);
  return outcomes;
}

} // namespace meme
