#pragma once

// What the benchmarks of one 12-megapixel photo share: the photo, the main loop turned while a
// worker runs, medians in milliseconds.
#include <glib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace meme::bench {

using clock_type = std::chrono::steady_clock;

inline constexpr int photo_width = 4000, photo_height = 3000;

// A photo-like picture: smooth gradients with fine noise, so the JPEG is of realistic size.
inline std::string make_photo_jpeg() {
  constexpr int width = photo_width, height = photo_height;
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

// Turns the main loop (the clipboard's requests arrive there) until `work` is done.
template <typename T> T pump_until(std::future<T> work) {
  while (work.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  return work.get();
}

inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

inline double ms_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

} // namespace meme::bench
