// A JPEG file, through libjpeg-turbo as the picture code drives it, EXIF orientation included.
#include "picture_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const std::string bytes = fuzz_bytes(data, size);
  check_decoded(meme::media::decode_jpeg(bytes));
  check_reduced("x.jpg", bytes);
  return 0;
}
