// copy_image_file of a 12-megapixel JPEG through the GTK host, from the call to its answer,
// against the bare decode of the same file (read + libjpeg-turbo to RGBA) in the same run.
// Needs a display: scripts/in-private-xvfb 300 build/bench/copy/bench_copy
#include "commands/copy_image_file.hpp"
#include "host/gtk/gtk_app_handle.hpp"
#include "media/picture.hpp"

#include <gtk/gtk.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int width = 4000, height = 3000, rounds = 9;

// A photo-like picture: smooth gradients with fine noise, so the JPEG is of realistic size.
std::string make_jpeg() {
  std::vector<unsigned char> rgb(std::size_t{width} * height * 3);
  unsigned state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      const int noise = static_cast<int>((state >> 16) & 31) - 16;
      unsigned char *px = &rgb[(std::size_t{static_cast<unsigned>(y)} * width + x) * 3];
      px[0] = static_cast<unsigned char>(std::clamp(x * 255 / width + noise, 0, 255));
      px[1] = static_cast<unsigned char>(std::clamp(y * 255 / height + noise, 0, 255));
      px[2] = static_cast<unsigned char>(std::clamp(128 + noise * 2, 0, 255));
    }
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
  std::string out(reinterpret_cast<char *>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

template <typename T> T pump_until(std::future<T> work) {
  while (work.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  return work.get();
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bench_copy: no display (run it under scripts/in-private-xvfb)\n");
    return 2;
  }
  const auto path = std::filesystem::temp_directory_path() / "meme-bench-copy-12mp.jpg";
  {
    const std::string jpeg = make_jpeg();
    std::ofstream(path, std::ios::binary)
        .write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    std::printf("picture: %d x %d JPEG, %.1f MB\n", width, height, jpeg.size() / 1e6);
  }

  meme::host::gtk_app_handle app;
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
