// A GIF file, through the first frame's decoder within the sides reading words and thumbnails
// ask for.
#include "media/first_frame.hpp"
#include "picture_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const std::string bytes = fuzz_bytes(data, size);
  check_decoded(meme::media::decode_gif_first_frame(bytes, 1280));
  const auto reduced = meme::media::decode_gif_first_frame(bytes, 16);
  check_decoded(reduced);
  if (reduced)
    FUZZ_REQUIRE(reduced.value().width <= 16 && reduced.value().height <= 16);
  return 0;
}
