#include "commands/rename_batch.hpp"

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

} // namespace meme
