// copy_image_file of a 12-megapixel JPEG through the GTK host, from the call to its answer,
// against the bare decode of the same file (read + libjpeg-turbo to RGBA) in the same run.
// Needs a display: scripts/in-private-xvfb 300 build/bench/copy/bench_copy
#include "commands/copy_image_file.hpp"
#include "host/gtk/gtk_app_handle.hpp"
#include "media/picture.hpp"

#include "../photo_bench.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace meme::bench;

constexpr int width = photo_width, height = photo_height, rounds = 9;

} // namespace

int main(int argc, char **argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bench_copy: no display (run it under scripts/in-private-xvfb)\n");
    return 2;
  }
  const auto path = std::filesystem::temp_directory_path() / "meme-bench-copy-12mp.jpg";
  {
    const std::string jpeg = meme::bench::make_photo_jpeg();
    std::ofstream(path, std::ios::binary)
        .write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    std::printf("picture: %d x %d JPEG, %.1f MB\n", width, height, jpeg.size() / 1e6);
  }

  meme::host::ui_queue ui;
  meme::host::page_events events(ui);
  meme::host::gtk_app_handle app(events, ui);
  std::vector<double> decode_ms, copy_ms;
  for (int round = 0; round < rounds + 1; ++round) {
    auto start = clock_type::now();
    auto decoded = meme::media::decode_picture(path.string());
    const double decode = ms_since(start);
    if (!decoded) {
      std::fprintf(stderr, "decode failed: %s\n", decoded.error().message.c_str());
      return 1;
    }
    decoded = meme::media::rgba_image{}; // free it before the copy decodes its own

    start = clock_type::now();
    auto copied = pump_until(
        std::async(std::launch::async, [&] { return meme::copy_image_file(app, path.string()); }));
    const double copy = ms_since(start);
    if (!copied) {
      std::fprintf(stderr, "copy failed: %s\n", copied.error().message.c_str());
      return 1;
    }
    if (round > 0) { // the first round warms the caches
      decode_ms.push_back(decode);
      copy_ms.push_back(copy);
    }
  }
  std::filesystem::remove(path);

  const double copy = median(copy_ms), decode = median(decode_ms);
  std::printf("rounds: %d\n", rounds);
  std::printf("copy_image_file median: %.1f ms\n", copy);
  std::printf("bare decode median:     %.1f ms\n", decode);
  std::printf("ratio copy / decode:    %.2f (target <= 1.3)\n", copy / decode);
  return 0;
}
