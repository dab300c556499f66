// The page lookup for a request path of the app:// scheme, against a small table like the
// built one.
#include "fuzz_check.hpp"
#include "web/stored_pages.hpp"

#include <array>

namespace {

constexpr std::array<meme::stored_page, 5> pages{{
    {"/index.html", {}, 0},
    {"/assets/index-XYJCqbK4.js", {}, 0},
    {"/assets/index-B1x2.css", {}, 0},
    {"/fonts/a b.woff2", {}, 0},
    {"/help/index.html", {}, 0},
}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const auto request = fuzz_text(data, size);
  const auto decoded = meme::percent_decode(request);
  FUZZ_REQUIRE(decoded.size() <= request.size());
  // Every request is answered, with a page from the table.
  const auto *page = meme::find_stored_page(pages, request);
  FUZZ_REQUIRE(page != nullptr && page >= pages.data() && page < pages.data() + pages.size());
  (void)meme::page_content_type(request);
  (void)meme::page_content_type(page->path);
  // Without index.html nothing else can stand in.
  const auto *none = meme::find_stored_page(std::span(pages).subspan(1), request);
  FUZZ_REQUIRE(none == nullptr || none->path != "/index.html");
  return 0;
}
