#include "commands/rename_batch.hpp"

#include "commands/follow_renames.hpp"
#include "commands/rename_with_tags.hpp"

namespace meme {

std::vector<result<std::string>> rename_batch(const std::vector<rename_request> &requests,
                                              const rename_one &rename) {
  std::vector<result<std::string>> outcomes;
  outcomes.reserve(requests.size());
  for (const auto &request : requests)
    outcomes.push_back(rename ? rename(request)
                              : rename_with_tags(request.file_path, request.tags));
  return outcomes;
}

picture_outcomes rename_batch(app_handle &app, const std::vector<rename_request> &renames) {
  std::vector<std::string> from;
  from.reserve(renames.size());
  for (const auto &request : renames)
    from.push_back(request.file_path);
  picture_outcomes outcomes;
  outcomes.identities.reserve(renames.size());
  outcomes.paths = rename_batch(renames, [&](const rename_request &request) {
    outcomes.identities.push_back(identity_of(request.file_path));
    return rename_with_tags(request.file_path, request.tags);
  });
  follow_renames(app, from, outcomes.paths);
  return outcomes;
}

} // namespace meme
