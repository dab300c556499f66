// The path of an asset:// URL as the web view hands it over, still percent-encoded.
#include "fuzz_check.hpp"
#include "web/asset_path.hpp"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const auto url_path = fuzz_text(data, size);
  (void)meme::asset_content_type(url_path);
  const auto path = meme::asset_file_path(url_path);
  if (!path)
    return 0;
  const std::string &p = *path;
  FUZZ_REQUIRE(!p.empty() && p.back() != '/');
  FUZZ_REQUIRE(p.find('\0') == std::string::npos);
  // No component of the decoded path climbs out of its folder.
  std::size_t start = 0;
  for (;;) {
    const auto end = p.find('/', start);
    FUZZ_REQUIRE(p.substr(start, end == std::string::npos ? end : end - start) != "..");
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  (void)meme::asset_content_type(p);
  return 0;
}
