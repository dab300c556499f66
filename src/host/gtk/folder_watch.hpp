#pragma once

#include "commands/folder_changes.hpp"
#include "core/result.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace meme::host {

// Watches one folder at a time with GIO's file monitor (inotify on Linux) and hands what other
// programs change in it, in batches (commands/folder_changes.hpp), to `send` as the detail of a
// folder_changed event. Main thread only: the monitor and the batches' timer run on the main
// context, which must be turning; a batch's entries are checked on disk on a worker.
class folder_watch {
public:
  using event_sink = std::function<void(std::string detail)>;

  // `is_listed`: see folder_change_batches.
  explicit folder_watch(event_sink send, batch_limits limits = {}, listed_check is_listed = {});
  ~folder_watch();
  folder_watch(const folder_watch &) = delete;
  folder_watch &operator=(const folder_watch &) = delete;

  // Watches `folder` instead of the folder before, whose waiting changes are dropped; nullopt
  // stops. Fails with "Failed to watch folder: " and GIO's text, and then watches nothing.
  [[nodiscard]] result<void> watch(const std::optional<std::string> &folder);

private:
  struct running;
  event_sink m_send;
  batch_limits m_limits;
  listed_check m_is_listed;
  std::unique_ptr<running> m_running;
};

} // namespace meme::host
