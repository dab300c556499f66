/*
 * Builds the answers to the web view's requests as plain values, for the page origin and for the
 * asset origin. A page request goes from url_path_on to stored_page_answer. An asset request is
 * first read by read_asset_request, which touches no file, and then answered by asset_answer,
 * which opens it. Text, pages and thumbnails travel in the body and a picture sent as it is
 * travels as an open file; asset answers are marked cross-origin, which answer_headers turns into
 * a header.
 */
#include "web/web_answer.hpp"

#include "core/app_data_dir.hpp"
#include "web/asset_path.hpp"

#include <utility>

namespace meme {

namespace {

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// Either slash counts, so "//./x" is matched like "\\.\x". The length check comes first and keeps
// the indexing within the path.
bool names_device(std::string_view path) {
  return path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == '.' &&
         is_separator(path[3]);
}

web_answer answer(int status, std::string_view type, bool cross_origin) {
  web_answer made;
  made.status = status;
  made.content_type = type;
  made.cross_origin = cross_origin;
  return made;
}

web_answer plain_answer(int status, std::string body, bool cross_origin) {
  web_answer made = answer(status, plain_text, cross_origin);
  made.body = std::move(body);
  return made;
}

web_answer answer_of(const std::string &file_path, asset_file opened) {
  // The error text of the opening is not passed on: the page gets a fixed text for each status.
  switch (opened.status) {
  case 200: {
    web_answer made = answer(200, asset_content_type(file_path), true);
    made.file = std::move(opened.file);
    return made;
  }
  case 403:
    return plain_answer(403, "Forbidden", true);
  case 413:
    return plain_answer(413, "Too large", true);
  default:
    return plain_answer(404, "Not found", true);
  }
}

} // namespace

std::optional<std::string> url_path_on(std::string_view url, std::string_view origin) {
  if (!url.starts_with(origin) || url.substr(origin.size(), 1) != "/")
    return std::nullopt;
  std::string_view path = url.substr(origin.size());
  return std::string(path.substr(0, path.find_first_of("?#")));
}

web_answer stored_page_answer(std::span<const stored_page> pages, std::string_view url_path) {
  const stored_page *page = find_stored_page(pages, url_path);
  // An unknown path normally ends at the start page, so this needs a table without "/index.html".
  if (page == nullptr)
    return plain_answer(404, "Not found", false);
  auto body = decompress_page(*page);
  if (!body)
    return plain_answer(500, std::move(body).error().message, false);
  web_answer made = answer(200, page_content_type(page->path), false);
  made.body = std::move(body).value();
  return made;
}

std::optional<asset_request> read_asset_request(std::string_view url_path, std::string_view url) {
  auto path = asset_file_path(url_path);
  // The device test needs the decoded path, since the separators may arrive escaped.
  if (!path || names_device(*path))
    return std::nullopt;
  return asset_request{std::move(*path), asks_for_grid_picture(url)};
}

web_answer refused_asset_answer() {
  return plain_answer(403, "Forbidden", true);
}

web_answer asset_answer(const asset_request &request) {
  // The thumbnail folder is looked up for grid requests only. When it cannot be found, thumbnails
  // are still made but not stored.
  if (!request.grid)
    return asset_answer(request, std::nullopt);
  auto dir = default_thumbnail_dir();
  return asset_answer(request, dir ? std::optional(std::move(dir).value()) : std::nullopt);
}

web_answer asset_answer(const asset_request &request,
                        const std::optional<std::filesystem::path> &thumbnail_dir) {
  if (!request.grid)
    return answer_of(request.file_path, open_asset_file(request.file_path));
  grid_picture picture = open_grid_picture(request.file_path, thumbnail_dir);
  // An empty thumbnail means that the asset holds the answer, be it the open picture or a refusal;
  // answer_of tells them apart by status.
  if (picture.thumbnail.empty())
    return answer_of(request.file_path, std::move(picture.asset));
  // The type is fixed because the body is the thumbnail's PNG, whatever the picture's extension
  // says.
  web_answer made = answer(200, "image/png", true);
  made.body = std::move(picture.thumbnail);
  made.made_thumbnail = picture.made;
  return made;
}

web_answer failed_answer(bool cross_origin) {
  return plain_answer(500, "Internal error", cross_origin);
}

std::vector<web_header> answer_headers(const web_answer &answer, std::string_view page_origin) {
  std::vector<web_header> headers{{"Content-Type", answer.content_type}};
  if (answer.cross_origin)
    headers.push_back({"Access-Control-Allow-Origin", std::string(page_origin)});
  return headers;
}

std::string_view status_reason(int status) {
  switch (status) {
  case 200:
    return "OK";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 413:
    return "Payload Too Large";
  // Covers 500 and any status not listed, so a new status needs its own case here.
  default:
    return "Internal Server Error";
  }
}

} // namespace meme
