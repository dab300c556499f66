// Writes the benchmarks' 12-megapixel camera-like JPEG to the path given.
#include "../photo_bench.hpp"

#include <cstdio>
#include <fstream>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.jpg\n", argv[0]);
    return 2;
  }
  const std::string photo = meme::bench::make_photo_jpeg();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(photo.data(), static_cast<std::streamsize>(photo.size()));
  return out ? 0 : 1;
}
