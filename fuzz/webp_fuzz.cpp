// A WebP file, through libwebp as the picture code drives it.
#include "picture_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const std::string bytes = fuzz_bytes(data, size);
  check_decoded(meme::media::decode_webp(bytes));
  check_reduced("x.webp", bytes);
  return 0;
}
