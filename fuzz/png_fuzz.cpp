// A PNG file, through libpng as the picture code drives it.
#include "picture_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  check_decoded(meme::media::decode_png(fuzz_bytes(data, size)));
  return 0;
}
