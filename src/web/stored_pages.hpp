#pragma once

#include "core/result.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace meme {

// One file of the built page, Brotli-compressed and compiled into the program.
struct stored_page {
  std::string_view path; // URL path, "/index.html", "/assets/index-XYJCqbK4.js"
  std::span<const unsigned char> compressed;
  std::size_t size; // decompressed
};

// The pages compiled into this program (generated at build time).
[[nodiscard]] std::span<const stored_page> stored_page_table();

// Decodes %XX escapes; a '%' that does not start a valid escape stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view text);

// The page that answers a request for `request_path`: one trailing "/" dropped, escapes
// decoded, empty meaning index.html; then the path, path + ".html", path + "/index.html", and
// finally index.html, so every client-side route and every missing file gets the start page.
// nullptr only when the table holds no index.html.
[[nodiscard]] const stored_page *find_stored_page(std::span<const stored_page> pages,
                                                  std::string_view request_path);

// The Content-Type a stored page is served with, chosen by its file name.
[[nodiscard]] std::string_view page_content_type(std::string_view path);

[[nodiscard]] result<std::string> decompress_page(const stored_page &page);

} // namespace meme
