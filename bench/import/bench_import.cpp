// import_clipboard of a 12-megapixel JPEG that another program (xclip) offers as image/jpeg,
// into a folder of 100,000 pictures, from the call to its answer, against `cp` writing the same
// bytes into the same folder, in the same run. Needs a display and xclip:
//   scripts/in-private-xvfb 300 build/bench/import/bench_import [folder]
#include "commands/import_pictures.hpp"
#include "core/local_time.hpp"
#include "host/gtk/gtk_app_handle.hpp"

#include <gtk/gtk.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int width = 4000, height = 3000, rounds = 9, pictures = 100000;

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

// 100,000 pictures of sizes from 1 KB to 2 MB (sparse: no disk blocks), two of them the size of
// the JPEG with other bytes, so the import compares bytes too. Made once, reused while the
// marker matches.
void make_folder(const fs::path &folder, std::size_t jpeg_size) {
  const fs::path marker = folder / (".ready-" + std::to_string(jpeg_size));
  if (fs::exists(marker))
    return;
  fs::remove_all(folder);
  fs::create_directories(folder);
  const char *extensions[] = {".png", ".jpg", ".gif", ".webp", ".jpeg"};
  for (int i = 0; i < pictures; ++i) {
    const std::string name = (i % 2 ? "表情_" : "meme_") + std::to_string(i) +
                             (i % 3 ? "_taged_开心" : "") + extensions[i % 5];
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const off_t size =
        i < 2 ? static_cast<off_t>(jpeg_size) : 1024 + static_cast<off_t>((i * 7919L) % (2L << 20));
    if (fd < 0 || ::ftruncate(fd, size) != 0) {
      std::perror("make_folder");
      std::exit(1);
    }
    ::close(fd);
  }
  std::ofstream(marker).put('\n');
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
    std::fprintf(stderr, "bench_import: no display (run it under scripts/in-private-xvfb)\n");
    return 2;
  }
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/meme-bench-import");
  const fs::path jpeg_file = fs::temp_directory_path() / "meme-bench-import-12mp.jpg";
  std::size_t jpeg_size = 0;
  {
    const std::string jpeg = make_jpeg();
    jpeg_size = jpeg.size();
    std::ofstream(jpeg_file, std::ios::binary)
        .write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    std::printf("picture: %d x %d JPEG, %.1f MB\n", width, height, jpeg.size() / 1e6);
  }
  make_folder(folder, jpeg_size);
  std::printf("folder: %s, %d pictures\n", folder.c_str(), pictures);

  // Another program offers the picture; xclip serves it until the bench ends.
  const std::string offer =
      "xclip -selection clipboard -t image/jpeg -i '" + jpeg_file.string() + "' >/dev/null 2>&1";
  if (std::system(offer.c_str()) != 0) {
    std::fprintf(stderr, "bench_import: xclip failed\n");
    return 1;
  }

  meme::host::gtk_app_handle app;
  const fs::path copied = folder / "cp-copy.jpg";
  std::vector<double> import_ms, cp_ms, read_ms, keep_ms;
  for (int round = 0; round < rounds + 1; ++round) {
    auto start = clock_type::now();
    auto kept = pump_until(std::async(
        std::launch::async, [&] { return meme::import_clipboard(app, folder.string()); }));
    const double import = ms_since(start);
    if (!kept || kept.value().added.size() != 1) {
      std::fprintf(stderr, "import failed: %s\n",
                   kept ? "nothing added" : kept.error().message.c_str());
      return 1;
    }
    fs::remove(kept.value().added[0]);

    // its two halves: the clipboard's transfer, then the folder's stat pass and the write
    start = clock_type::now();
    auto offered =
        pump_until(std::async(std::launch::async, [&] { return app.read_clipboard_pictures(); }));
    const double read = ms_since(start);
    start = clock_type::now();
    auto again = meme::import_pictures(folder.string(), offered.value(), meme::local_time_now());
    const double keep = ms_since(start);
    if (!again || again.value().added.size() != 1) {
      std::fprintf(stderr, "import_pictures failed\n");
      return 1;
    }
    fs::remove(again.value().added[0]);

    const std::string cp = "cp '" + jpeg_file.string() + "' '" + copied.string() + "'";
    start = clock_type::now();
    if (std::system(cp.c_str()) != 0) {
      std::fprintf(stderr, "cp failed\n");
      return 1;
    }
    const double cp_time = ms_since(start);
    fs::remove(copied);
    if (round > 0) { // the first round warms the caches
      import_ms.push_back(import);
      read_ms.push_back(read);
      keep_ms.push_back(keep);
      cp_ms.push_back(cp_time);
    }
  }
  fs::remove(jpeg_file);

  const double import = median(import_ms), cp = median(cp_ms);
  std::printf("rounds: %d\n", rounds);
  std::printf("import_clipboard median: %.1f ms\n", import);
  std::printf("  clipboard read median: %.1f ms\n", median(read_ms));
  std::printf("  import_pictures median: %.1f ms (stat pass, compare, write, fsync, rename)\n",
              median(keep_ms));
  std::printf("cp median:               %.1f ms\n", cp);
  std::printf("ratio import / cp:       %.2f (no target set)\n", import / cp);
  return 0;
}
