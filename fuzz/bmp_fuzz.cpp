// A BMP file: our own reader (media/bmp.cpp).
#include "picture_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const std::string bytes = fuzz_bytes(data, size);
  check_decoded(meme::media::decode_bmp(bytes));
  check_reduced("x.bmp", bytes);
  return 0;
}
