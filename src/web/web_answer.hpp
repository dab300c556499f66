#pragma once

#include "core/regular_file.hpp"
#include "web/stored_pages.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace meme {

// One answer to a request of the web view, before a host makes it its own response.
struct web_answer {
  int status = 200;
  std::string content_type;
  std::string body;
  // When open, the answer's body is this file, streamed as the view reads it.
  regular_file file;
  // An asset origin's answer, read by the page's origin (an <img> and a fetch alike).
  bool cross_origin = false;
  // A thumbnail was made for it just now, not found in the cache.
  bool made_thumbnail = false;
};

// The path of `url` (still percent-encoded, without query and fragment) when the URL is on
// `origin` ("http://app.localhost"); nullopt for any other origin.
[[nodiscard]] std::optional<std::string> url_path_on(std::string_view url, std::string_view origin);

// What the page origin answers for `url_path` (still percent-encoded): the stored page by the
// stored-page fallback rules, or 404 when the program holds no start page at all.
[[nodiscard]] web_answer stored_page_answer(std::span<const stored_page> pages,
                                            std::string_view url_path);

// What an asset URL asks for: the file it names, and whether as the grid shows it.
struct asset_request {
  std::string file_path;
  bool grid = false;
};

// The asset request of `url` whose path is `url_path` (still percent-encoded). nullopt, to be
// answered refused_asset_answer(), for what asset_file_path refuses (a ".." component, a NUL, no
// file name) and for the device namespace (\\.\), which names devices and pipes, never a picture.
[[nodiscard]] std::optional<asset_request> read_asset_request(std::string_view url_path,
                                                              std::string_view url);

// The answer, at once and unread, for an asset URL read_asset_request refuses: 403.
[[nodiscard]] web_answer refused_asset_answer();

// The answer for an asset request; it opens the file and may make a thumbnail, so it runs on a
// host's picture reader, never on the window's thread. The picture as open_asset_file answers it
// (the open file with the type its extension names; 403 for what is not a regular file, 413 for
// one past the picture cap, 404 for one that cannot be opened); for the grid, the thumbnail
// open_grid_picture gives, as a PNG, kept under `thumbnail_dir` (the desktop's own when not given).
[[nodiscard]] web_answer asset_answer(const asset_request &request);
[[nodiscard]] web_answer asset_answer(const asset_request &request,
                                      const std::optional<std::filesystem::path> &thumbnail_dir);

// A request whose answer could not be made: 500.
[[nodiscard]] web_answer failed_answer(bool cross_origin);

// The response headers of `answer`: its Content-Type (the response's type alone does not reach
// the page's fetch()) and, for the asset origin, the page's origin allowed to read it.
struct web_header {
  std::string_view name;
  std::string value;
};
[[nodiscard]] std::vector<web_header> answer_headers(const web_answer &answer,
                                                     std::string_view page_origin);

// The reason phrase of a status these answers give ("Not Found").
[[nodiscard]] std::string_view status_reason(int status);

} // namespace meme
