#pragma once

#include "commands/app_handle.hpp"
#include "commands/duplicates_progress.hpp"
#include "commands/folder_walk.hpp"
#include "core/file_identity.hpp"
#include "core/result.hpp"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meme {

// The page event that tells how far an import of a folder has got; its detail is
//   {"phase": "list" (files found so far, total 0) or "copy", "done": N, "total": N}
inline constexpr std::string_view import_folder_progress_event = "import_folder_progress";

// Files handed to import_pictures at once: the folder's pictures are looked up once per chunk,
// and a stop or a progress event waits for one chunk at most.
inline constexpr std::size_t import_chunk_files = 32;

struct folder_import_options {
  std::function<void(const duplicates_progress &)> progress; // on the calling thread
  std::chrono::milliseconds progress_interval{100};
  std::function<bool()> stopped; // asked between chunks and folders: true ends the import
  walk_limits limits;
  std::size_t chunk = import_chunk_files;
};

// What an import of a folder did. Each added copy comes with the identity of the file it made,
// by which an undo knows it again.
struct folder_import_outcome {
  std::vector<std::string> added;
  std::vector<file_identity> identities; // of `added`, one for one
  std::size_t existing = 0;              // pictures whose bytes the folder held before the import
  std::size_t repeated = 0;              // pictures whose bytes came earlier in the same import
  std::vector<std::string> refused;      // one sentence per file or entry not kept
  std::size_t skipped = 0;               // files of other kinds, left out unread
  bool truncated = false;                // the walk met one of its limits
  bool stopped = false;                  // a stop ended it; what was added stays, and is listed
};

// Copies the pictures of `source` and its subfolders (walk_pictures) into `folder` by the
// import's rules (import_pictures): names kept, a taken name numbered, a picture whose bytes the
// folder holds not written again, hostile files refused as it refuses them. A picture that
// occurs twice in `source` is copied once. Fails when `folder` or `source` is no folder, when
// they are one folder, or when `folder` goes away midway (then nothing more is written).
[[nodiscard]] result<folder_import_outcome> import_folder(const std::string &folder,
                                                          const std::string &source,
                                                          const std::tm &now,
                                                          const folder_import_options &options);

// The application's import: progress as import_folder_progress events, one import at a time: a
// newer one, or cancel_import_folder, stops the one before.
[[nodiscard]] result<folder_import_outcome>
import_folder(app_handle &app, const std::string &folder, const std::string &source);

// Stops the running import of a folder, if there is one.
void cancel_import_folder();

// The folder chooser for the folder to import, opened on the user's pictures folder.
[[nodiscard]] std::optional<std::string> pick_import_folder(app_handle &app);

} // namespace meme
