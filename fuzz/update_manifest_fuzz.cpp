// The release manifest as an update server sends it.
#include "commands/update_manifest.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  constexpr std::string_view base = "https://updates.invalid";
  const auto info = meme::parse_update_manifest(fuzz_text(data, size), base);
  if (info) {
    FUZZ_REQUIRE(info.value().download_url.starts_with("https://updates.invalid/software/nuonuo/"));
  } else {
    FUZZ_REQUIRE(!info.error().message.empty());
  }
  return 0;
}
