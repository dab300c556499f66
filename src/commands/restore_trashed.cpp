#include "commands/restore_trashed.hpp"

#include "commands/trash_picture.hpp"

namespace meme {

result<picture_outcomes>
restore_trashed(const std::vector<std::string> &file_paths,
                const std::vector<std::optional<std::string>> &identities) {
  if (file_paths.size() != identities.size())
    return fail("filePaths and identities differ in length");
  picture_outcomes outcomes;
  for (std::size_t i = 0; i < file_paths.size(); ++i) {
    // without an identity no file in the trash can be known for the picture
    const std::string identity = identities[i].value_or("");
    auto back = restore_trashed_picture(file_paths[i], identity);
    outcomes.paths.push_back(back.transform([&] { return file_paths[i]; }));
    outcomes.identities.push_back(back ? parse_identity(identity) : std::nullopt);
  }
  return outcomes;
}

} // namespace meme
