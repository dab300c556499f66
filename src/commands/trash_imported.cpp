#include "commands/trash_imported.hpp"

#include "commands/trash_picture.hpp"
#include "core/file_identity.hpp"

namespace meme {

result<picture_outcomes> trash_imported(const std::vector<std::string> &file_paths,
                                        const std::vector<std::optional<std::string>> &identities) {
  if (file_paths.size() != identities.size())
    return fail("filePaths and identities differ in length");
  picture_outcomes outcomes;
  for (std::size_t i = 0; i < file_paths.size(); ++i) {
    const auto made = identities[i] ? parse_identity(*identities[i]) : std::nullopt;
    const auto now = identity_of(file_paths[i]);
    // the same file with the same size and time: nobody wrote it since the import made it
    if (!made || !now || *now != *made) {
      outcomes.paths.push_back(fail("图片已被其他程序改动或移走，没有移到回收站"));
      outcomes.identities.push_back(std::nullopt);
      continue;
    }
    auto went = trash_picture(file_paths[i]);
    outcomes.paths.push_back(went.transform([&](const file_identity &) { return file_paths[i]; }));
    outcomes.identities.push_back(went ? std::optional(went.value()) : std::nullopt);
  }
  return outcomes;
}

} // namespace meme
