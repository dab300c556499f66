/*
 * Ties a folder's path to its index of picture facts. Opening hands the listing function below to
 * open_picture_facts together with the file for the facts; finding only looks up the same folder
 * text. In the app's variant the MD5 of that text names the file, so two spellings of one folder
 * get two files.
 */
#include "commands/folder_facts.hpp"

#include "commands/scan_folder.hpp"
#include "core/file_name.hpp"
#include "core/md5.hpp"

#include <system_error>
#include <vector>

namespace meme {

std::optional<std::vector<listed_picture>>
list_folder_pictures(const std::string &folder, const std::function<bool()> &stopped) {
  picture_listing listing;
  if (!listing.open(folder))
    return std::nullopt;
  const std::string prefix = folder_prefix(folder);
  std::vector<listed_picture> pictures;
  std::size_t count = 0;
  for (std::string_view name; listing.next(name);) {
    // Asked at each 1024th picture: a listing of 3000 asks twice, and a shorter one than 1024 not
    // at all.
    if (++count % 1024 == 0 && stopped && stopped())
      return std::nullopt;
    std::string held(name);
    auto identity = identity_of_target(prefix + held);
    pictures.push_back(listed_picture{std::move(held), identity});
  }
  if (!listing.finish())
    return std::nullopt;
  return pictures;
}

std::shared_ptr<picture_facts_index>
open_folder_facts(const std::string &folder, std::optional<std::filesystem::path> file) {
  return open_picture_facts(folder, std::move(file), list_folder_pictures);
}

std::shared_ptr<picture_facts_index> open_folder_facts(app_handle &app, const std::string &folder) {
  std::optional<std::filesystem::path> file;
  // Without a data folder or a hash, `file` stays empty and the facts live in memory only.
  if (auto dir = app.app_data_dir())
    if (auto key = md5_hex(folder)) {
      file = dir.value() / "picture_facts" / (key.value() + ".txt");
      // the look hashes an earlier version kept on their own are in the facts now
      std::error_code ignored;
      std::filesystem::remove(dir.value() / "picture_hashes" / (key.value() + ".txt"), ignored);
    }
  return open_folder_facts(folder, std::move(file));
}

std::shared_ptr<picture_facts_index> find_folder_facts(const std::string &folder) {
  return find_picture_facts(folder);
}

} // namespace meme
