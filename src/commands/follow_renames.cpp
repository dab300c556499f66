/*
 * Pairs each old path with the outcome at the same index and passes the successful renames on as
 * one batch; `from` must be at least as long as `outcomes`.
 */
#include "commands/follow_renames.hpp"

#include "commands/recently_sent.hpp"
#include "commands/send_counts.hpp"

namespace meme {

void follow_renames(app_handle &app, const std::vector<std::string> &from,
                    const std::vector<result<std::string>> &outcomes) {
  std::vector<picture_rename> renamed;
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    if (outcomes[i])
      renamed.push_back({from[i], outcomes[i].value()});
  if (renamed.empty())
    return;
  (void)recently_sent_renamed(app, renamed);
  (void)send_counts_renamed(app, renamed);
}

} // namespace meme
