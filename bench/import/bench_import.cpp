// import_clipboard of a 12-megapixel JPEG that another program (xclip) offers as image/jpeg,
// into a folder of 100,000 pictures already listed and watched (its facts index up to date), from
// the call to its answer, against `cp` writing the same bytes into the same folder, in the same
// run. The same import with no index to ask (the folder listed) is printed too. Needs a display
// and xclip:
//   scripts/in-private-xvfb 300 build/bench/import/bench_import [folder]
#include "commands/folder_facts.hpp"
#include "commands/import_pictures.hpp"
#include "core/local_time.hpp"
#include "host/gtk/folder_watch.hpp"
#include "host/gtk/gtk_app_handle.hpp"
#include "media/picture_check.hpp"

#include "../photo_bench.hpp"

#include <gtk/gtk.h>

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

using namespace meme::bench;

constexpr int width = photo_width, height = photo_height, rounds = 9, pictures = 100000;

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
    const std::string jpeg = meme::bench::make_photo_jpeg();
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

  meme::host::ui_queue ui;
  meme::host::page_events events(ui);
  meme::host::gtk_app_handle app(events, ui);
  const fs::path copied = folder / "cp-copy.jpg";

  // The folder as the application has it once listed: watched, its index brought up to date.
  const auto facts = meme::open_folder_facts(folder.string(), std::nullopt);
  meme::host::folder_watch watch([](std::string) {});
  auto start = clock_type::now();
  if (!watch.watch(folder.string())) {
    std::fprintf(stderr, "bench_import: no watch\n");
    return 1;
  }
  while (!facts->trusted())
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::printf("index brought up to date in the background: %.0f ms\n", ms_since(start));
  // the notices of a round's own files reach the index before the next round, as between pastes
  const auto settle = [] {
    const auto until = clock_type::now() + std::chrono::milliseconds(50);
    while (clock_type::now() < until)
      if (!g_main_context_iteration(nullptr, FALSE))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };

  std::vector<double> import_ms, cp_ms, read_ms, keep_ms, flush_ms, check_ms, listed_ms;
  for (int round = 0; round < rounds + 1; ++round) {
    settle();
    start = clock_type::now();
    auto kept = pump_until(std::async(
        std::launch::async, [&] { return meme::import_clipboard(app, folder.string()); }));
    const double import = ms_since(start);
    if (!facts->trusted()) {
      std::fprintf(stderr, "bench_import: the index was not up to date\n");
      return 1;
    }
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
    start = clock_type::now();
    if (!meme::media::check_picture(offered.value().data[0].bytes.view(), "jpg")) {
      std::fprintf(stderr, "check_picture failed\n");
      return 1;
    }
    const double check = ms_since(start);

    const std::string cp = "cp '" + jpeg_file.string() + "' '" + copied.string() + "'";
    start = clock_type::now();
    if (std::system(cp.c_str()) != 0) {
      std::fprintf(stderr, "cp failed\n");
      return 1;
    }
    const double cp_time = ms_since(start);
    // the import flushes its file to disk before it names it: the same flush after cp, apart
    start = clock_type::now();
    const int fd = ::open(copied.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
      std::perror("fsync");
      return 1;
    }
    ::close(fd);
    const double flush = ms_since(start);
    fs::remove(copied);
    if (round > 0) { // the first round warms the caches
      import_ms.push_back(import);
      read_ms.push_back(read);
      keep_ms.push_back(keep);
      cp_ms.push_back(cp_time);
      flush_ms.push_back(flush);
      check_ms.push_back(check);
    }
  }

  // With no watch the index cannot answer for the folder: it is listed.
  (void)watch.watch(std::nullopt);
  auto offered =
      pump_until(std::async(std::launch::async, [&] { return app.read_clipboard_pictures(); }));
  for (int round = 0; round < 3; ++round) {
    start = clock_type::now();
    auto kept = meme::import_pictures(folder.string(), offered.value(), meme::local_time_now());
    listed_ms.push_back(ms_since(start));
    if (!kept || kept.value().added.size() != 1) {
      std::fprintf(stderr, "import_pictures without the index failed\n");
      return 1;
    }
    fs::remove(kept.value().added[0]);
  }
  fs::remove(jpeg_file);

  const double import = median(import_ms), cp = median(cp_ms);
  std::printf("rounds: %d\n", rounds);
  std::printf("import_clipboard median: %.1f ms\n", import);
  std::printf("  clipboard read median: %.1f ms\n", median(read_ms));
  std::printf("  import_pictures median: %.1f ms (index, compare, check, write, fsync, rename)\n",
              median(keep_ms));
  std::printf("  of which check_picture median: %.1f ms (its header decoded, its stream walked)\n",
              median(check_ms));
  std::printf("cp median:               %.1f ms\n", cp);
  std::printf("ratio import / cp:       %.2f (no target: the clipboard's transfer from xclip is in it)\n",
              import / cp);
  std::printf("ratio import_pictures / cp: %.2f (target: at most 2)\n", median(keep_ms) / cp);
  std::printf("import_pictures with no index (folder listed) median: %.1f ms, ratio to cp %.2f\n",
              median(listed_ms), median(listed_ms) / cp);
  std::printf("fsync after cp median:   %.1f ms (for reference: cp does not flush)\n",
              median(flush_ms));
  return 0;
}
