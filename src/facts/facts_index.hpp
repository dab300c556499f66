#pragma once

#include "facts/picture_facts.hpp"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace meme {

// The names the folder lists now and the identity of each (nullopt: it cannot be asked), as a
// refresh takes them; a test's folder replaces the disk.
struct listed_picture {
  std::string name;
  std::optional<file_identity> identity;
};
using folder_lister = std::function<std::optional<std::vector<listed_picture>>(
    const std::string &folder, const std::function<bool()> &stopped)>;
using identity_query = std::function<std::optional<file_identity>(const std::string &path)>;

// What is known about each picture of one folder, kept in a file of the app data folder and
// brought up to date in the background: after the folder's watch begins (and whenever it lost
// notices) a refresh lists the folder and asks every picture's identity on a low-priority thread
// of its own; while the watch runs, each notice marks its name to be asked again before the
// index is trusted with it. Facts drawn from a picture's content are kept while its identity
// stays. Thread-safe.
//
// The index is trusted to know every picture of the folder only after a refresh that began with
// the watch running and saw no notice lost; until then, and whenever there is no watch, a
// question it cannot answer for sure is answered "don't know" (nullopt), and the caller looks
// at the folder itself: a stale index costs time, never a wrong answer.
class picture_facts_index {
public:
  // `file`: where the facts are kept (none: in memory only). `lister` lists the folder's
  // pictures; `identity` asks one (identity_of_target unless given).
  picture_facts_index(std::string folder, std::optional<std::filesystem::path> file,
                      folder_lister lister, identity_query identity = {});
  ~picture_facts_index();
  picture_facts_index(const picture_facts_index &) = delete;
  picture_facts_index &operator=(const picture_facts_index &) = delete;

  [[nodiscard]] const std::string &folder() const { return m_folder; }
  // The folder's path as its pictures' paths start (folder_prefix).
  [[nodiscard]] const std::string &prefix() const { return m_prefix; }

  // The folder's watch: began, ended, and lost notices (every one of which starts a refresh).
  void watch_began();
  void watch_ended();
  void notices_lost();
  // Another program touched the entry `name`: it is asked again before it is trusted.
  void noticed(std::string_view name);
  // The names noticed so far asked now (a batch of the watch's on its worker calls it).
  void check_noticed();

  // Asks for a refresh on the index's own thread; returns at once.
  void request_refresh();
  // Runs a refresh on the calling thread (the index's thread, or a test).
  void refresh();
  // Waits until no refresh is asked for or running; for tests and benchmarks.
  void wait_idle();

  // Whether the index knows every picture of the folder (see above).
  [[nodiscard]] bool trusted() const;

  // The paths of the pictures of `size` bytes, every noticed name asked first; nullopt when the
  // index is not trusted. A path answered may have changed since: its bytes are compared anyway.
  [[nodiscard]] std::optional<std::vector<std::string>> paths_of_size(std::uint64_t size);

  // A picture the application wrote itself, with the identity it left.
  void added(const std::string &name, const file_identity &identity);

  // The facts of `name` while its identity is still `identity`; nullopt otherwise.
  [[nodiscard]] std::optional<picture_facts> facts_of(std::string_view name,
                                                      const file_identity &identity) const;
  // Facts drawn from content, kept when the name still stands for the file of `identity`
  // (a name the index does not hold yet is taken in).
  void set_pixel_size(std::string_view name, const file_identity &identity, std::uint32_t width,
                      std::uint32_t height);
  void set_look_hash(std::string_view name, const file_identity &identity,
                     std::optional<std::uint64_t> hash);
  void set_words(std::string_view name, const file_identity &identity, std::string words);

  // Every picture's facts, for a reader that goes through them all.
  [[nodiscard]] std::vector<picture_facts> all() const;
  // How many pictures it holds; the names of those whose words were not read yet, by name, and
  // their count; the words read, where there are some, with their names.
  [[nodiscard]] std::size_t size() const;
  [[nodiscard]] std::vector<std::string> unread_names() const;
  [[nodiscard]] std::size_t unread_count() const;
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> known_words() const;
  // Raised whenever a name comes or stands for another file: what was read may be missing.
  [[nodiscard]] std::uint64_t generation() const;

  // Writes the file when something changed since it was written or read.
  void save();

private:
  using lock = std::unique_lock<std::mutex>;
  void put(lock &, picture_facts facts); // replaces the entry of its name
  void erase(lock &, const std::string &name);
  picture_facts *entry_for(lock &, std::string_view name, const file_identity &identity);
  void check_names(const std::vector<std::string> &names);
  void carry_content(lock &, const std::vector<picture_facts> &gone,
                     const std::vector<std::string> &fresh);
  [[nodiscard]] bool is_noticed(const std::string &name) const;
  void run_refresher();

  std::string m_folder;
  std::string m_prefix;
  std::optional<std::filesystem::path> m_file;
  folder_lister m_lister;
  identity_query m_identity;

  mutable std::mutex m_mutex;
  std::unordered_map<std::string, picture_facts> m_by_name;
  std::unordered_map<std::uint64_t, std::vector<std::string>> m_by_size;
  mutable std::mutex m_noticed_mutex; // for m_noticed alone, taken after m_mutex if both are
  std::unordered_set<std::string> m_noticed;
  bool m_watching = false;
  bool m_verified = false;
  // raised by every change of the watch and every loss of notices: a refresh that sees it move
  // cannot vouch for the folder
  std::uint64_t m_epoch = 0;
  bool m_dirty = false;
  std::uint64_t m_generation = 0;

  std::condition_variable m_wake;
  std::condition_variable m_idle;
  bool m_refresh_asked = false;
  bool m_refreshing = false;
  bool m_closing = false;
  std::thread m_refresher;
};

} // namespace meme
