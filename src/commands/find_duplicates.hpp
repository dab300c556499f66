#pragma once

#include "commands/app_handle.hpp"
#include "commands/duplicates_progress.hpp"
#include "core/result.hpp"
#include "facts/facts_index.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meme {

// Pictures whose difference hashes (media/picture_hash.hpp) differ in at most this many of their
// 64 bits may look alike, and do when their miniatures and then their details agree too. A copy
// that was resized or saved again differs in at most 2 bits in what was measured, unrelated
// pictures in about 32; each bit more lets about twice as many unrelated pairs through to the
// miniatures.
inline constexpr int similar_hash_distance = 4;

// The text a search ends with when a newer search or a cancel stopped it.
inline constexpr std::string_view search_stopped = "The search was stopped";

struct duplicate_picture {
  std::string name;
  std::string path;
  std::uint64_t size = 0;
  std::uint32_t width = 0; // 0 x 0 when its header does not say
  std::uint32_t height = 0;
  std::vector<std::string> tags;
  std::string identity; // of the file the name leads to (identity_text), links followed
  // Other names in the folder that lead to the same file (symbolic links to it, hard links of
  // it), by name: not pictures of their own, so never in a group.
  std::vector<std::string> other_names;
};

enum class duplicate_kind { identical, similar };

struct duplicate_group {
  duplicate_kind kind = duplicate_kind::identical;
  std::vector<duplicate_picture> pictures; // by name
};

struct duplicates_found {
  std::vector<duplicate_group> groups; // the identical ones first, each kind by its first name
  std::size_t pictures = 0;            // pictures searched
  std::size_t skipped = 0;             // listed but not read: refused or unreadable
};

struct duplicates_options {
  // Told when each phase starts and ends, and between at most once per `progress_interval`;
  // always on the calling thread.
  std::function<void(const duplicates_progress &)> progress;
  std::chrono::milliseconds progress_interval{100};
  // Asked between pictures; true ends the search with search_stopped.
  std::function<bool()> stopped;
  // Where the pictures' hashes are kept from one search to the next, each under the identity of
  // the file it was made of (facts/facts_index.hpp); none: every picture is decoded.
  std::shared_ptr<picture_facts_index> facts;
  unsigned threads = 1; // that decode at once
};

// The groups of pictures directly in `folder_path` that hold the same bytes, and the groups that
// look alike. A picture is a file, not a name: the names that lead to one file (a symbolic link
// and its target, hard links) count once, through the name that is no link, else the first by
// name; the others are its other_names. Bytes are compared only among pictures of one size; a group
// of identical pictures counts once, through its first by name, among those that look alike.
// Pictures are opened as open_regular_file opens them: entries that are no regular file within the
// cap and pictures that cannot be read are skipped, never waited on; a GIF, and a picture that does
// not decode, can only be identical. Fails as scan_folder fails, or with search_stopped.
[[nodiscard]] result<duplicates_found> find_duplicates(const std::string &folder_path,
                                                       const duplicates_options &options);

// The application's search: progress as "duplicates_progress" events ({"phase", "done",
// "total"}), the hashes kept in the folder's facts index, one search at a time: a newer search, or
// cancel_duplicates, stops the one before.
[[nodiscard]] result<duplicates_found> find_duplicates(app_handle &app,
                                                       const std::string &folder_path);

// Stops the running search, if there is one.
void cancel_duplicates();

} // namespace meme
