#pragma once

#include "commands/folder_changes.hpp"
#include "core/result.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace meme::host {

// The notices in one buffer of FILE_NOTIFY_INFORMATION records as ReadDirectoryChangesW fills
// it, in order; a malformed record ends the reading. A rename's old name may close one buffer
// and its new name open the next: `pending_old` carries it over. A name that is not valid
// UTF-16 comes as a text that is not UTF-8, which the batches leave out.
[[nodiscard]] std::vector<folder_notice>
read_notify_records(const void *buffer, std::size_t size, std::optional<std::string> &pending_old);

// Watches one folder at a time with ReadDirectoryChangesW on a thread of its own and hands what
// other programs change in it, in batches (commands/folder_changes.hpp), to `send` as the detail
// of a folder_changed event; `send` is called on that thread. A lost buffer
// (ERROR_NOTIFY_ENUM_DIR, or an empty answer) asks the page for a rescan; so does the folder
// going away, which ends the watch.
class folder_watch {
public:
  using event_sink = std::function<void(std::string detail)>;

  explicit folder_watch(event_sink send, batch_limits limits = {});
  ~folder_watch(); // stops the watch and waits for its thread
  folder_watch(const folder_watch &) = delete;
  folder_watch &operator=(const folder_watch &) = delete;

  // Watches `folder` instead of the folder before, whose thread has ended when this returns;
  // nullopt stops. A change made after this returns is sent. Fails with "Failed to watch
  // folder: " and the system's text, and then watches nothing. Safe from any thread.
  [[nodiscard]] result<void> watch(const std::optional<std::string> &folder);

private:
  struct running;
  event_sink m_send;
  batch_limits m_limits;
  std::mutex m_mutex;
  std::unique_ptr<running> m_running;
};

} // namespace meme::host
