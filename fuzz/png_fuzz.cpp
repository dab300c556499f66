// A PNG file, through libpng as the picture code drives it.
#include "picture_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const std::string bytes = fuzz_bytes(data, size);
  check_decoded(meme::media::decode_png(bytes));
  check_reduced("x.png", bytes);
  return 0;
}
