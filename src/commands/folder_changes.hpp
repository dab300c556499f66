#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace meme {

class picture_facts_index;

// The page event that carries a watched folder's changes. Its detail is one of
//   {"folder": F, "renamed": [{"from": path, "to": record}], "removed": [path], "added": [record],
//    "changed": [path]}
//   {"folder": F, "rescan": true}
// with F the folder as the page named it and records as scan_folder makes them. The page applies
// "renamed" first (every "from" taken out, then each put under its "to"), then "removed", then
// "added"; each name appears once there, and applying an event again changes nothing harmful.
// "changed" names pictures the page holds (after the renames) whose content was written since it
// last read them: it loads them again. A picture added in the batch is only "added"; one renamed
// and written is both renamed and changed.
inline constexpr std::string_view folder_changed_event = "folder_changed";

// One change the system reported in the watched folder, about an entry directly in it.
struct folder_notice {
  // changed: its content was written (a copy still going on, an editor saving over it)
  enum class kind : unsigned char {
    created,
    deleted,
    moved_in,
    moved_out,
    renamed,
    changed,
    overflow
  };
  kind what;
  std::string name;     // the entry's name (renamed: its old one); empty for an overflow
  std::string new_name; // renamed only
};

// How a folder's notices become page events.
struct batch_limits {
  // A batch goes out this long after its first notice, and two events are at least this far
  // apart, so the page has time to draw between them.
  std::chrono::milliseconds delay{150};
  // Names one batch holds; the next notice opens another one. A copy of thousands of pictures
  // arrives as a few events of this size.
  std::size_t most_names = 1000;
};

// Whether scan_folder would list the entry at `path` (an entry that is no folder, links followed);
// a query of the disk, which a slow network folder can make slow.
using listed_check = std::function<bool(const std::string &path)>;

// The notices of one watched folder, gathered into batches of consecutive notices in which each
// name appears once with where it ended: a picture made and removed again within one batch is
// left out, one renamed twice is one rename, the writes to one picture are one change. Only what
// scan_folder would list is sent: names with a picture's extension, in UTF-8, of entries that are
// no folder. An overflow (the system lost notices) drops what waits and sends one rescan instead.
// Not thread-safe: one thread notes and takes; a taken batch may be read on any thread.
class folder_change_batches {
public:
  using clock = std::chrono::steady_clock;

private:
  struct entry {
    std::string name;
    bool present = false;
    // its first notice in the batch made it, so the page never had it
    bool made_here = false;
    // while present: the name the file under this one had when the batch opened; nullopt for a
    // file that came during the batch
    std::optional<std::string> origin;
    // while present: written since the page last had its content (not for one made here)
    bool changed = false;
  };
  struct batch {
    clock::time_point opened;
    bool rescan = false;
    std::vector<entry> entries;
    std::unordered_map<std::string, std::size_t> index;
  };

public:
  // A batch taken out of the queue, in order, with all its reading needs: nothing of the
  // batches it came from, so it can be read on a worker while notices go on arriving.
  class taken_batch {
  public:
    // The detail of its event, its entries checked on disk; empty when nothing is left to send.
    [[nodiscard]] std::string read() const;

  private:
    friend class folder_change_batches;
    taken_batch(const folder_change_batches &from, batch taken);
    std::string m_folder;
    std::string m_prefix;
    listed_check m_is_listed;
    batch m_batch;
    std::shared_ptr<picture_facts_index> m_facts;
  };

  // `is_listed` replaces the query of the disk (a test's slow disk); empty: the disk is asked.
  // While the batches last, the folder's facts index (when one is open) knows that its folder is
  // watched and is told of every notice.
  explicit folder_change_batches(std::string folder_path, batch_limits limits = {},
                                 listed_check is_listed = {});
  ~folder_change_batches();
  folder_change_batches(const folder_change_batches &) = delete;
  folder_change_batches &operator=(const folder_change_batches &) = delete;

  [[nodiscard]] const std::string &folder() const { return m_folder; }

  void note(const folder_notice &notice, clock::time_point now);

  // When take_due() next has an event to give; nullopt while nothing waits.
  [[nodiscard]] std::optional<clock::time_point> due() const;

  // The next batch once it is due, nullopt before. A reader that reads it elsewhere takes the
  // next one only after this one's event went out (sent()) or came out empty: events keep
  // their order and their distance.
  [[nodiscard]] std::optional<taken_batch> take_due_batch(clock::time_point now);

  // An event went out at `now`: the next one is due no sooner than the delay after it.
  void sent(clock::time_point now);

  // The detail of the next event once it is due, nullopt before: take_due_batch, read on the
  // calling thread. A batch can come out empty: it is passed over.
  [[nodiscard]] std::optional<std::string> take_due(clock::time_point now);

private:
  batch &open_batch(clock::time_point now);
  entry &touch(batch &b, const std::string &name, bool made);
  [[nodiscard]] bool is_closed(const batch &b) const;

  std::string m_folder;
  std::string m_prefix;
  batch_limits m_limits;
  listed_check m_is_listed;
  std::deque<batch> m_batches; // oldest first
  std::optional<clock::time_point> m_last_sent;
  std::shared_ptr<picture_facts_index> m_facts;
};

} // namespace meme
