#pragma once

#include "commands/app_handle.hpp"
#include "commands/words_reading.hpp"
#include "core/result.hpp"

#include <string>

namespace meme {

// The words read so far in the pictures of a folder, where there are some, and how many of its
// pictures were read of how many.
struct picture_words_known {
  std::vector<picture_words_read> readings;
  std::size_t done = 0;
  std::size_t total = 0;
};

// The words known in the pictures of `folder`; reading the rest starts in the background unless
// a reading of that folder runs (one folder at a time: another folder's stops), with one
// reader made by `make_reader` per worker, at most the cores less one, and its progress sent to
// the page as picture_words_event. Fails with "Folder does not exist".
[[nodiscard]] result<picture_words_known>
picture_words(app_handle &app, const std::string &folder, const words_reader_maker &make_reader);

// Stops the reading, if one runs, and waits for its workers: the next picture_words starts anew.
void stop_reading_words();

} // namespace meme
