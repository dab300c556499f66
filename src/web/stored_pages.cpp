/*
 * Finds, types and unpacks the pages compiled into the program. A request path goes through
 * find_stored_page, which decodes it and tries a few names in turn; the page it returns is then
 * given to decompress_page, and its own path, not the requested one, suits page_content_type.
 * Nothing is cached here, so each decompress_page call unpacks the page again.
 */
#include "web/stored_pages.hpp"

#include "core/file_name.hpp"
#include "core/hex_digit.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace meme {

namespace {

// A page's path is a URL path: '/' separates its parts on every host.
std::string_view url_extension(std::string_view path) {
  // Only the last part is searched, so a dot in a folder's name, as in "/v1.2/page", is not taken
  // for an extension.
  const auto slash = path.rfind('/');
  return name_extension(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const stored_page *lookup(std::span<const stored_page> pages, std::string_view path) {
  auto it = std::ranges::find(pages, path, &stored_page::path);
  // The pointer is into the caller's table, so it lasts as long as that table does.
  return it == pages.end() ? nullptr : &*it;
}

} // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text, so "%4" at the end is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
        hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      // With the loop's own step this passes the whole escape, and what was decoded is not decoded
      // again: "%2541" gives "%41".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

const stored_page *find_stored_page(std::span<const stored_page> pages,
                                    std::string_view request_path) {
  // A request for "/" becomes empty here and goes straight to the start page.
  if (request_path.ends_with('/'))
    request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (!path.empty() && !path.starts_with('/'))
    path.insert(0, 1, '/');

  if (!path.empty()) {
    // "/about" is tried as "/about", "/about.html" and "/about/index.html"; the exact name comes
    // first, so a real file wins over a route.
    for (const auto &candidate : {path, path + ".html", path + "/index.html"}) {
      if (const auto *page = lookup(pages, candidate))
        return page;
    }
  }
  return lookup(pages, "/index.html");
}

std::string_view page_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
  }};
  auto ext = url_extension(path);
  for (const auto &[name, type] : types) {
    if (ascii_iequals(ext, name))
      return type;
  }
  return "application/octet-stream";
}

result<std::string> decompress_page(const stored_page &page) {
  std::string out(page.size, '\0');
  // Holds the room in the buffer on the way in and the bytes produced on the way out. Output
  // longer than page.size makes the decoder fail; shorter output is caught by comparing the two.
  std::size_t written = out.size();
  auto status = BrotliDecoderDecompress(page.compressed.size(), page.compressed.data(), &written,
                                        reinterpret_cast<std::uint8_t *>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || written != page.size)
    return fail("Stored page " + std::string(page.path) + " is damaged");
  return out;
}

} // namespace meme
