// A BMP file: our own reader (media/bmp.cpp).
#include "picture_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  check_decoded(meme::media::decode_bmp(fuzz_bytes(data, size)));
  return 0;
}
