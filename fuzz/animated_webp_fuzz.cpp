// An animated WebP made into a GIF, as a copy of one does.
#include "fuzz_check.hpp"
#include "media/animated_webp.hpp"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  (void)meme::media::is_animated_webp(bytes);
  const auto gif = meme::media::animated_webp_to_gif(bytes);
  if (gif) {
    // a whole GIF: its signature, then its trailer last
    FUZZ_REQUIRE(gif.value().starts_with("GIF89a"));
    FUZZ_REQUIRE(gif.value().back() == ';');
  }
  return 0;
}
