/*
 * Turns the path of a local file URL into a file path, and opens that file either as it is or as a
 * thumbnail. asset_file_path decodes and checks the path; the functions that open files take it as
 * given and do not repeat the check. open_asset_file maps the outcome of opening to an HTTP
 * status. open_grid_picture starts from that answer, settles the picture's pixel size, then tries
 * the cached thumbnail before making one, with the turns for making shared by the whole process.
 */
#include "web/asset_path.hpp"

#include "core/content_stamp.hpp"
#include "core/file_io.hpp"
#include "core/file_name.hpp"
#include "core/native_path.hpp"
#include "core/path_style.hpp"
#include "facts/facts_registry.hpp"
#include "media/thumbnail.hpp"
#include "web/stored_pages.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <thread>
#include <utility>

namespace meme {

namespace {

// Compares whole components, so "/a/../b" is caught while "/a..b" passes. Doubled separators only
// give empty components, which match nothing.
bool has_parent_component(std::string_view path) {
  while (!path.empty()) {
    auto end = std::ranges::find_if(path, is_path_separator);
    if (std::string_view(path.begin(), end) == "..")
      return true;
    path.remove_prefix(static_cast<std::size_t>(end - path.begin()));
    if (!path.empty())
      path.remove_prefix(1);
  }
  return false;
}

} // namespace

std::optional<std::string> asset_file_path(std::string_view url_path) {
  // Decoding comes before the checks, so that an escaped "%2e%2e" or "%00" is seen by them as the
  // characters it stands for.
  std::string path = percent_decode(url_path);
  // The slash that follows the host is not part of the file path ("//home/x", "/C:\x").
  if (path.size() > 1 && path[0] == '/' && is_absolute_path(std::string_view(path).substr(1)))
    path.erase(0, 1);
  if (path.empty() || ends_with_separator(path) || path.find('\0') != std::string::npos ||
      has_parent_component(path))
    return std::nullopt;
  return path;
}

std::string_view asset_content_type(std::string_view file_path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> types{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
  }};
  // The table is compared exactly, so the extension must come in lower case and without its dot.
  const std::string ext = path_extension_lower(file_path);
  for (const auto &[known, type] : types) {
    if (ext == known)
      return type;
  }
  return "application/octet-stream";
}

asset_file open_asset_file(const std::string &file_path) {
  auto opened = open_regular_file(file_path);
  if (opened)
    return {200, std::move(opened.file), {}};
  // There is no default case: each refusal is named, and an unreadable file leaves the switch for
  // the 404 below.
  switch (opened.refusal) {
  case open_refusal::not_regular:
    return {403, {}, std::move(opened.error)};
  case open_refusal::too_large:
    return {413, {}, std::move(opened.error)};
  case open_refusal::unreadable:
    break;
  }
  return {404, {}, std::move(opened.error)};
}

bool asks_for_grid_picture(std::string_view url) {
  // The fragment is cut first, so a "?" after "#" does not start a query.
  url = url.substr(0, url.find('#'));
  const auto query = url.find('?');
  if (query == std::string_view::npos)
    return false;
  std::string_view rest = url.substr(query + 1);
  while (!rest.empty()) {
    const auto end = rest.find('&');
    const std::string_view field = rest.substr(0, end);
    // The name must match in full: "x=1&thumb" matches at its second field, "thumbs=1" does not.
    // The value is not looked at, so "thumb=0" asks for the grid picture too.
    if (field == "thumb" || field.starts_with("thumb="))
      return true;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

concurrency_limit &thumbnail_makings() {
  // Built once, on the first call, and shared by all callers. hardware_concurrency may return 0
  // when it cannot tell; the constructor raises that to 1.
  static concurrency_limit makings(std::thread::hardware_concurrency());
  return makings;
}

grid_picture open_grid_picture(const std::string &file_path,
                               const std::optional<std::filesystem::path> &thumbnail_dir) {
  grid_picture answer{open_asset_file(file_path), {}};
  regular_file &file = answer.asset.file;
  if (answer.asset.status != 200 || !media::has_thumbnail_format(file_path))
    return answer;
  // The picture's size as its folder's facts know it for this very file; else its header's,
  // read from the open file, which then goes back to its start, and kept in the facts.
  const facts_of_path facts = find_picture_facts_of(file_path);
  std::optional<media::picture_size> size;
  if (facts.index)
    if (auto known = facts.index->facts_of(facts.name, file.identity()); known && known->width)
      size = media::picture_size{known->width, known->height};
  if (!size) {
    std::string head(media::header_bytes, '\0');
    std::size_t got = 0;
    // One read may give fewer bytes than asked for, so it goes on until the buffer is full, the
    // file ends or a read fails. A failure is treated as a short header.
    while (got < head.size()) {
      auto n = file.read_some(std::span<char>(head).subspan(got));
      if (!n || n.value() == 0)
        break;
      got += n.value();
    }
    head.resize(got);
    // The same open file is streamed or decoded later, so it must not stay past the header. When
    // it cannot go back, a fresh opening takes its place, and that one may itself be refused.
    if (!file.rewind()) {
      answer.asset = open_asset_file(file_path);
      return answer;
    }
    size = media::picture_size_in_header(file_path, head);
    // Kept under the identity of the file that was read, so that a later request can skip the
    // header.
    if (size && facts.index)
      facts.index->set_pixel_size(facts.name, file.identity(), size->width, size->height);
  }
  if (!media::wants_thumbnail(file_path, size, file.size()))
    return answer;

  const std::string uri = media::thumbnail_uri(file_path);
  std::optional<std::filesystem::path> cached;
  if (thumbnail_dir)
    if (auto place = media::thumbnail_file(*thumbnail_dir, uri))
      cached = std::move(place).value();
  if (cached) {
    if (auto stored = open_regular_file(path_to_utf8(*cached), 64 << 20)) {
      auto png = stored.file.read_all();
      if (png) {
        const auto keys = media::read_thumbnail_keys(png.value());
        // A stored thumbnail counts only if its keys match this picture's URI, time, size and
        // content. One that is unreadable or stale falls through to the making below, which writes
        // to the same place.
        if (keys &&
            media::is_fresh(*keys, uri, file.modified(), file.size(), content_stamp(file))) {
          answer.thumbnail = std::move(png).value();
          // The status stays 200 while the open picture is let go: a thumbnail that is not empty
          // is what tells the caller to send the PNG.
          answer.asset.file = {};
          return answer;
        }
      }
    }
  }
  // The lambda bounds the turn's life: it is given back as soon as the making ends, so the cache
  // write below does not hold up other makings.
  auto made = [&] {
    const concurrency_limit::turn turn(thumbnail_makings());
    return media::make_thumbnail(file_path, file, uri);
  }();
  if (!made) {
    // Served as it is: the web view decodes it or shows that it cannot.
    answer.asset = open_asset_file(file_path);
    return answer;
  }
  // The result is dropped on purpose, as the thumbnail is already in memory and is answered
  // whether or not it was stored.
  if (cached)
    (void)write_private_cache_file(*cached, made.value());
  answer.thumbnail = std::move(made).value();
  answer.made = true;
  answer.asset.file = {};
  return answer;
}

} // namespace meme
