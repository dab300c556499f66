/*
 * Turns WebP bytes into the path of a cached GIF named by their MD5, so equal bytes skip the
 * conversion. A hit refreshes the file's modification time, and pruning, which runs only after a
 * new GIF is written, sorts by that time: the least recently used go first.
 */
#include "commands/animation_gif.hpp"

#include "core/file_io.hpp"
#include "core/md5.hpp"
#include "media/animated_webp.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

namespace meme {

namespace {

// Removes the oldest GIFs of `dir` beyond the kept number; `made` is never among them.
void remove_old_gifs(const std::filesystem::path &dir, const std::filesystem::path &made) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> gifs;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".gif" || it->path() == made)
      continue;
    // Kept apart from ec, which ends the loop: a file whose time cannot be read is only skipped.
    std::error_code time_ec;
    const auto time = it->last_write_time(time_ec);
    if (!time_ec)
      gifs.emplace_back(time, it->path());
  }
  if (gifs.size() < kept_animation_gifs)
    return;
  std::sort(gifs.begin(), gifs.end(),
            [](const auto &a, const auto &b) { return a.first > b.first; });
  // The list leaves out `made`, which takes one of the 64 places: with 64 others, index 63, the
  // oldest, is removed.
  for (std::size_t i = kept_animation_gifs - 1; i < gifs.size(); ++i)
    (void)remove_file(gifs[i].second); // a file that stays is removed next time
}

} // namespace

result<std::filesystem::path> animation_gif(app_handle &app, std::string_view webp) {
  auto cache = app.cache_dir();
  if (!cache)
    return fail(std::move(cache).error());
  auto digest = md5_hex(webp);
  if (!digest)
    return fail(std::move(digest).error());
  const std::filesystem::path dir = cache.value() / "animations";
  const std::filesystem::path file = dir / (digest.value() + ".gif");
  // An empty file is not a hit and is made again.
  if (auto found = query_path(file); found && found->is_regular && found->size > 0) {
    std::error_code ec;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
    return file;
  }
  auto gif = media::animated_webp_to_gif(webp);
  if (!gif)
    return fail(std::move(gif).error());
  if (auto written = write_private_cache_file(file, gif.value()); !written)
    return fail(std::move(written).error());
  remove_old_gifs(dir, file);
  return file;
}

} // namespace meme
