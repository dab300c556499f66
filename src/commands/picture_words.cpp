#include "commands/picture_words.hpp"

#include "commands/folder_facts.hpp"
#include "core/file_io.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace meme {

namespace {

std::mutex reading_mutex;
std::unique_ptr<words_reading> reading; // of the folder shown

// The window and its web view keep a core; an engine with its model and a picture's variants
// holds about 70 MB, so two at most: memory stays bounded, and a reading is done once.
unsigned reading_workers() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1u, 2u);
}

// The first pages of a folder and their thumbnails are made before any picture is read.
constexpr std::chrono::seconds reading_start_delay{3};

} // namespace

result<picture_words_known> picture_words(app_handle &app, const std::string &folder,
                                          const words_reader_maker &make_reader) {
  const auto info =
      folder.find('\0') == std::string::npos ? query_path(folder) : std::nullopt;
  if (!info || !info->is_directory)
    return fail("Folder does not exist");
  const auto facts = open_folder_facts(app, folder);
  {
    std::lock_guard held(reading_mutex);
    if (!reading || reading->folder() != folder || reading->stopped()) {
      reading.reset();
      reading = std::make_unique<words_reading>(
          facts, make_reader,
          [&app, folder](const words_progress &p) {
            app.send_event(picture_words_event, words_progress_json(folder, p));
          },
          reading_workers(), std::chrono::milliseconds(250), reading_start_delay);
    }
  }
  picture_words_known known;
  for (auto &[name, text] : facts->known_words())
    known.readings.push_back({facts->prefix() + name, std::move(text)});
  known.total = facts->size();
  known.done = known.total - std::min(known.total, facts->unread_count());
  return known;
}

void stop_reading_words() {
  std::unique_ptr<words_reading> stopped;
  {
    std::lock_guard held(reading_mutex);
    stopped = std::move(reading);
  }
  stopped.reset(); // its last event says it stopped
}

} // namespace meme
