// Reading the words of stickers the benchmark draws itself: the share whose caption is found
// by a two-character part, the processor time per sticker with every variant, and that time
// against a bare Tesseract loop over the same variants of the same pictures in the same run.

#include "drawn_sticker.hpp"
#include "words/tesseract_engine.hpp"
#include "words/words_reader.hpp"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using testing_support::sticker;
using testing_support::sticker_style;
using testing_support::caption_characters;

namespace {

// Processor time of the calling thread alone: time spent waiting, or worked by other threads, is
// not in it. The thread count printed at the end shows whether other threads were there while
// reading.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Whether some two neighbouring characters of the caption are in the reading.
bool found(const std::string &caption, std::string reading) {
  // Spaces go first, because one set between two characters of the reading would hide a pair that
  // was read correctly.
  std::erase(reading, ' ');
  const auto c = caption_characters(caption);
  // One pair is enough: for "打工人" either "打工" or "工人" counts. Writing i + 1 < size keeps an empty
  // caption from wrapping round, and a caption of one character has no pair, so it is never found.
  for (std::size_t i = 0; i + 1 < c.size(); ++i)
    if (reading.find(c[i] + c[i + 1]) != std::string::npos)
      return true;
  return false;
}

// Linux lists one directory per live thread of the process here, so the entries are the count.
int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

} // namespace

int main(int argc, char **argv) {
  // -v prints each reading; --seed N draws another set of the same kinds (1 is the one measured).
  bool verbose = false;
  std::uint32_t seed = 1;
  // Unknown arguments are passed over, and so is a --seed with no value after it. A value that is
  // not a number makes std::stoul throw.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v")
      verbose = true;
    else if (arg == "--seed" && i + 1 < argc)
      seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
  }
  // Each caption needs at least two characters, or found() could not match it.
  const std::vector<std::string> captions = {
      "我太难了", "你礼貌吗", "真香",   "离谱",   "笑死我了", "打工人", "躺平",
      "谢谢老板", "收到",     "好的呢", "我不听", "早上好",   "晚安",   "绝绝子",
      "无语",     "救命",     "冲鸭",   "摸鱼中", "在吗",     "别卷了",
  };
  const std::vector<std::string> fonts = {"Noto Sans CJK SC", "Noto Serif CJK SC",
                                          "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"};
  const sticker_style styles[] = {sticker_style::plain,         sticker_style::colour,
                                  sticker_style::outline_photo, sticker_style::small_jpeg,
                                  sticker_style::turned,        sticker_style::gif,
                                  sticker_style::clear_white};
  // The process id keeps two runs at the same time out of each other's files.
  const fs::path dir =
      fs::temp_directory_path() / ("meme-bench-reading-" + std::to_string(getpid()));
  fs::create_directories(dir);

  struct item {
    sticker s;
    fs::path file;
  };
  std::vector<item> items;
  std::size_t next_caption = 0;
  for (const auto style : styles)
    for (const auto &font : fonts)
      for (int k = 0; k < 4; ++k) {
        // 7 styles x 4 fonts x 4 give 112 stickers, each with its own seed: 1 to 112 by default.
        // The captions go round in turn, so the first 12 of the 20 are drawn six times and the
        // others five.
        sticker s{captions[next_caption++ % captions.size()], font, style, seed++, 240};
        const auto file = testing_support::encode_sticker(s);
        const fs::path path =
            dir / ("sticker-" + std::to_string(items.size()) + "." + file.extension);
        std::ofstream(path, std::ios::binary) << file.bytes;
        items.push_back({s, path});
      }

  words::words_reader reader;
  // The baseline below reads these same images again, so this has to be set before the first read.
  reader.keep_variants(true);
  std::vector<std::vector<words::reading_variant>> variants;
  std::map<std::string, std::pair<int, int>> by_style;
  int hits = 0, max_threads = thread_count();
  double reader_ms = 0, reader_ms_240 = 0;
  int count_240 = 0;
  std::size_t variant_count = 0;
  for (const auto &it : items) {
    // Only the read itself is timed; drawing, matching and keeping the variants fall outside.
    const double start = thread_cpu_ms();
    auto reading = reader.read(it.file.string());
    const double spent = thread_cpu_ms() - start;
    reader_ms += spent;
    // The small_jpeg stickers stay out of the 240 px figure, which leaves 96 of the 112.
    if (it.s.style != sticker_style::small_jpeg)
      reader_ms_240 += spent, ++count_240;
    max_threads = std::max(max_threads, thread_count());
    if (!reading) {
      std::printf("error reading %s: %s\n", it.file.c_str(), reading.error().message.c_str());
      return 1;
    }
    const bool ok = found(it.s.caption, reading.value().text);
    hits += ok;
    auto &counts = by_style[testing_support::style_name(it.s.style)];
    // First is the captions found, second the stickers drawn in that style.
    counts.first += ok, counts.second += 1;
    variants.push_back(reader.last_variants());
    variant_count += variants.back().size();
    if (verbose)
      std::printf("%-14s %-20s %-10s -> %-20s %.0f %s\n", testing_support::style_name(it.s.style),
                  it.s.font.c_str(), it.s.caption.c_str(), reading.value().text.c_str(),
                  reading.value().confidence, ok ? "" : "MISSED");
  }

  // The baseline: the engine alone, over the very images the reader gave it.
  words::tesseract_engine engine(words::default_model_dir());
  tesseract::TessBaseAPI &api = engine.api();
  double bare_ms = 0;
  for (const auto &list : variants)
    for (const auto &v : list) {
      // The engine was built before this loop, so its construction is not in the bare time.
      const double start = thread_cpu_ms();
      // One byte per pixel and rows without padding, so the bytes per line equal the width.
      api.SetImage(v.image.pixels.data(), static_cast<int>(v.image.width),
                   static_cast<int>(v.image.height), 1, static_cast<int>(v.image.width));
      // Recognition runs inside this call, so it must stay within the timed span. The text it
      // returns belongs to the caller.
      delete[] api.GetUTF8Text();
      bare_ms += thread_cpu_ms() - start;
    }
  fs::remove_all(dir);

  const double n = static_cast<double>(items.size());
  for (const auto &[style, counts] : by_style)
    std::printf("  %-14s %d / %d\n", style.c_str(), counts.first, counts.second);
  std::printf("stickers: %zu (%zu variants read)\n", items.size(), variant_count);
  std::printf("found by a two-character part: %d / %zu\n", hits, items.size());
  std::printf("share found: %.1f %% (goal: at least 90 %%)\n", 100.0 * hits / n);
  std::printf("captions missed: %zu\n", items.size() - hits);
  // With 84 of 112 found, the share is 75.0 % and this ratio 0.250.
  std::printf("ratio missed / stickers: %.3f\n", (n - hits) / n);
  std::printf("reader per sticker: %.2f ms\n", reader_ms / n);
  std::printf("bare loop per sticker: %.2f ms\n", bare_ms / n);
  std::printf("ratio reader / bare: %.2f\n", reader_ms / bare_ms);
  const double per_240 = reader_ms_240 / count_240;
  std::printf("reader per 240 px sticker: %.2f ms\n", per_240);
  // Below 1 means under 40 ms: 30 ms prints 0.75.
  std::printf("ratio per 240 px sticker / 40 ms: %.2f\n", per_240 / 40);
  std::printf("threads while reading: %d\n", max_threads);
  return 0;
}
