// Pasted picture data, through the check that decides whether it is kept, in every format.
#include "media/picture_check.hpp"

#include <cstddef>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  for (std::string_view format : {"png", "jpg", "webp", "gif", "bmp"})
    (void)meme::media::check_picture(bytes, format);
  return 0;
}
