#include "commands/sticker_folders.hpp"

#include "core/dir_reader.hpp"
#include "core/file_io.hpp"
#include "core/native_path.hpp"

#include <array>

namespace meme {

namespace {

namespace fs = std::filesystem;
using root = sticker_candidate::root;

// QQ (the desktop client since 2023) keeps each saved sticker's original in personal_emoji/Ori
// of the account's data folder: under Documents on Windows, under the same Windows layout inside
// a wine prefix, and under ~/.config/QQ in the Linux client.
constexpr auto candidates = std::to_array<sticker_candidate>({
    {"QQ", root::documents, "Tencent Files/*/nt_qq/nt_data/Emoji/personal_emoji/Ori"},
    {"QQ", root::config, "QQ/*/nt_data/Emoji/personal_emoji/Ori"},
    {"QQ", root::home,
     ".wine/drive_c/users/*/Documents/Tencent Files/*/nt_qq/nt_data/Emoji/personal_emoji/Ori"},
    {"QQ", root::home,
     ".deepinwine/Deepin-QQ/drive_c/users/*/Documents/Tencent Files/*/nt_qq/nt_data/Emoji/"
     "personal_emoji/Ori"},
});

// Subfolders a "*" may stand for, at most: accounts and wine users are a handful.
constexpr std::size_t max_matches = 32;

bool is_folder(const fs::path &p) {
  const auto info = query_path(p);
  return info && info->is_directory;
}

void expand(const fs::path &at, std::string_view rest, std::vector<fs::path> &out) {
  if (rest.empty()) {
    if (is_folder(at))
      out.push_back(at);
    return;
  }
  const std::size_t slash = rest.find('/');
  const std::string_view part = rest.substr(0, slash);
  const std::string_view tail = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
  if (part != "*") {
    expand(at / path_from_utf8(part), tail, out);
    return;
  }
  dir_reader reader;
  if (!reader.open(path_to_utf8(at)))
    return;
  std::size_t matches = 0;
  for (dir_reader::entry e; reader.next(e) && matches < max_matches;) {
    if (e.name.front() == '.' || reader.is_directory(e) != true)
      continue;
    ++matches;
    expand(at / path_from_utf8(e.name), tail, out);
  }
}

} // namespace

std::vector<sticker_folder> find_sticker_folders(const sticker_roots &roots) {
  std::vector<sticker_folder> found;
  for (const auto &c : candidates) {
    const auto &base = c.under == root::documents ? roots.documents
                       : c.under == root::home    ? roots.home
                                                  : roots.config;
    if (!base || !is_folder(*base))
      continue;
    std::vector<fs::path> folders;
    expand(*base, c.pattern, folders);
    for (const auto &f : folders)
      found.push_back({std::string(c.name), path_to_utf8(f)});
  }
  return found;
}

} // namespace meme
