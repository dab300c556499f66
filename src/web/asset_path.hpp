#pragma once

#include "core/regular_file.hpp"
#include "web/concurrency_limit.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace meme {

// The file that a local file URL names, from the URL's path as the web view hands it over
// (still percent-encoded). The page encodes the whole absolute path after "asset://localhost/",
// so the decoded text is "/" and the path ("//home/x", "/C:\x"); a URL that kept its slashes
// starts with the path itself.
// nullopt for a path that must not be served: a ".." component, a NUL byte, or no file name.
[[nodiscard]] std::optional<std::string> asset_file_path(std::string_view url_path);

// The Content-Type of a local picture, chosen by its extension alone.
[[nodiscard]] std::string_view asset_content_type(std::string_view file_path);

// A local file as the asset origin answers it: 200 with the file open for streaming, 403 for
// what is not a regular file, 413 for a file past the picture cap, 404 for one that cannot be
// opened. `error` says why when the status is not 200.
struct asset_file {
  int status = 404;
  regular_file file;
  std::string error;
};
[[nodiscard]] asset_file open_asset_file(const std::string &file_path);

// Whether an asset URL asks for the picture as the grid shows it: its query holds "thumb"
// ("asset://localhost/%2Fa%2Fb.jpg?thumb"). The page encodes "?" within the path.
[[nodiscard]] bool asks_for_grid_picture(std::string_view url);

// A local picture as the grid shows it. What open_asset_file refuses is refused alike. A picture
// that media::wants_thumbnail is answered by its thumbnail: from `thumbnail_dir` when the one
// there names the picture as it is now, else made, stored there and answered (a cache that
// cannot be written costs only the next making). Anything else (a GIF, a small picture, one that
// does not decode) is the open file as open_asset_file answers it.
//
// Makings wait for a turn of thumbnail_makings(), so that however many requests come at once, the
// memory and processors they take stay those of as many makings as the machine has cores.
struct grid_picture {
  asset_file asset;      // the refusal, or the picture itself when `thumbnail` is empty
  std::string thumbnail; // a PNG
  bool made = false;     // the thumbnail was made now, not found in the cache
};
[[nodiscard]] grid_picture
open_grid_picture(const std::string &file_path,
                  const std::optional<std::filesystem::path> &thumbnail_dir);

// The turns of thumbnail making, one per core (std::thread::hardware_concurrency, at least 1).
[[nodiscard]] concurrency_limit &thumbnail_makings();

} // namespace meme
