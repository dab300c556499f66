// Scans a folder of 100,000 entries and writes the listing the command sends, against a plain
// readdir loop with one stat per entry over the same folder. Prints both medians and their ratio,
// and what the plain records (record_json.hpp, the reply before the listing) take; and what the
// pictures' modification times take, asked apart from the scan for the order by 最近添加.
//
//   bench_scan [folder] [entries]     (default /tmp/meme_bench_scan, 100000)

#include "commands/picture_times.hpp"
#include "commands/scan_folder.hpp"
#include "commands/scan_listing.hpp"
#include "core/dir_reader.hpp"
#include "record_json.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An odd count, so that the sorted times have one middle element: index 9 / 2 = 4 has four times
// on either side.
constexpr int rounds = 9;
// Part of the stamp beside the folder. Raise it when build_folder changes what it creates, or a
// folder built the old way is reused for the same entry count.
constexpr int layout_version = 1;

const char *const chinese_words[] = {"开心",   "难过", "猫咪",   "狗狗", "熊猫", "生气", "无语",
                                     "加油",   "晚安", "早上好", "哈哈", "委屈", "吃瓜", "摸鱼",
                                     "打工人", "表情", "可爱",   "震惊", "疑问", "点赞"};
const char *const latin_words[] = {"cat",    "dog",    "funny", "cute", "sad",   "happy", "meme",
                                   "react",  "wow",    "lol",   "ok",   "party", "sleep", "coffee",
                                   "Monday", "Friday", "boss",  "code", "bug",   "deploy"};
const char *const extensions[] = {"png", "PNG", "Png",  "jpg",  "JPG", "jpeg", "JPEG",
                                  "gif", "GIF", "webp", "WebP", "bmp", "BMP"};
// "png.zip" puts a picture extension in the middle of the name, where it must not count.
const char *const other_extensions[] = {"txt", "zip", "json", "mp4", "png.zip", "psd"};

// N is deduced from the array, so a word table can grow without another change. The distribution
// includes both its ends, hence N - 1.
template <typename T, std::size_t N> const T &pick(std::mt19937 &rng, const T (&items)[N]) {
  return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

std::string word(std::mt19937 &rng, bool chinese) {
  return chinese ? pick(rng, chinese_words) : pick(rng, latin_words);
}

void touch(const fs::path &p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(p.c_str());
    std::exit(1);
  }
  ::close(fd);
}

// Mostly pictures (about 45 % tagged), some other files, sub-folders and links.
void build_folder(const fs::path &dir, int entries) {
  std::printf("building %d entries in %s ...\n", entries, dir.c_str());
  // Whatever the folder held is deleted first, so the folder argument must name one that may be
  // lost.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The fixed seed repeats the same sequence on a rebuild, which keeps runs with the same standard
  // library comparable.
  std::mt19937 rng(20240501);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<std::string> pictures;
  for (int i = 0; i < entries; ++i) {
    const bool chinese = percent(rng) < 50;
    // The words hold no digits and a "." or "_" or the end follows the number, so the index alone
    // keeps two entries from sharing a name.
    std::string stem =
        word(rng, chinese) + (chinese ? "" : "_") + word(rng, chinese) + std::to_string(i);
    // One draw shares out the kinds: 0 to 2 sub-folders (3 %), 3 and 4 links (2 %), 5 to 12 other
    // files (8 %), the rest pictures (87 %). Until a first picture exists there is nothing to link
    // to, and a 3 or 4 becomes an other file.
    const int kind = percent(rng);
    if (kind < 3) {
      // A third of the sub-folders end in ".png", so the name alone does not tell a picture from a
      // folder.
      fs::create_directory(dir / (stem + (kind == 0 ? ".png" : "")));
    } else if (kind < 5 && !pictures.empty()) {
      // Applies to 30 % of the draws of 4, about 15 % of the links. No entry is called "gone.png",
      // since the names made here carry a number.
      const bool broken = kind == 4 && percent(rng) < 30;
      // The target is a bare name, which the system resolves against the link's own folder.
      fs::create_symlink(broken ? "gone.png" : pictures[rng() % pictures.size()],
                         dir / (stem + "_link.gif"));
    } else if (kind < 13) {
      touch(dir / (stem + "." + pick(rng, other_extensions)));
    } else {
      if (percent(rng) < 45) {
        stem += "_taged";
        // 100 draws divide evenly by 4, so one to four tags are equally likely; a draw of 7 gives
        // 1 + 3 = 4 tags.
        const int tags = 1 + percent(rng) % 4;
        for (int t = 0; t < tags; ++t)
          stem += "_" + word(rng, percent(rng) < 50);
      }
      std::string name = stem + "." + pick(rng, extensions);
      touch(dir / name);
      pictures.push_back(std::move(name));
    }
  }
}

// The baseline: what any listing with one metadata query per entry costs.
std::size_t readdir_stat_loop(const std::string &folder) {
  std::size_t files = 0;
  DIR *d = ::opendir(folder.c_str());
  if (!d)
    return 0;
  // On Linux opendir takes a path of at most 4095 bytes. With the slash, a name of 255 bytes and
  // the terminator that makes 4352, which is the size of this buffer.
  char path[4096 + 256];
  std::memcpy(path, folder.data(), folder.size());
  path[folder.size()] = '/';
  // The folder and slash stay in place through the loop; each entry overwrites just the name
  // behind them.
  char *const name_at = path + folder.size() + 1;
  while (const dirent *e = ::readdir(d)) {
    // Skips "." and ".." but keeps other names that start with a dot.
    if (e->d_name[0] == '.' &&
        (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0')))
      continue;
    std::memcpy(name_at, e->d_name, std::strlen(e->d_name) + 1);
    struct stat st;
    // stat follows links, so a link to a picture is counted, while a broken link fails here and is
    // left out.
    if (::stat(path, &st) == 0 && !S_ISDIR(st.st_mode))
      ++files;
  }
  ::closedir(d);
  return files;
}

// The floor: the names alone, as the system lists them, with nothing done per entry.
std::size_t listing_only(const std::string &folder) {
  // Summing the name lengths gives the loop a result that depends on the names, which the caller
  // adds to sink.
  meme::dir_reader reader;
  if (!reader.open(folder))
    return 0;
  std::size_t n = 0;
  meme::dir_reader::entry e{};
  while (reader.next(e))
    n += e.name.size();
  return n;
}

// Times each call separately and returns the middle one, so that a few slow outliers do not move
// the result as they would a mean.
template <typename F> double median_ms(F &&run) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  const fs::path dir = argc > 1 ? argv[1] : "/tmp/meme_bench_scan";
  const int entries = argc > 2 ? std::atoi(argv[2]) : 100000;
  // For the default folder this is /tmp/meme_bench_scan.ready, beside the folder and not in it, so
  // it is not scanned as an entry.
  const fs::path ready = dir.string() + ".ready";
  const std::string stamp = std::to_string(layout_version) + " " + std::to_string(entries);
  std::string found;
  std::getline(std::ifstream(ready), found);
  // A missing stamp file leaves found empty, which differs from any stamp such as "1 100000", and
  // so leads to a build.
  if (found != stamp || !fs::is_directory(dir)) {
    build_folder(dir, entries);
    // Written after the build has ended, so a first build that was cut short leaves no stamp and
    // the next run builds again.
    std::ofstream(ready) << stamp << "\n";
  }
  const std::string folder = dir.string();

  // sink collects a size from each measured call and decides the exit code, so the compiler cannot
  // drop the work as unused.
  std::size_t sink = 0, records = 0, json_bytes = 0;
  auto scan_and_reply = [&] {
    auto files = meme::scan_folder(folder);
    if (!files) {
      std::fprintf(stderr, "scan failed: %s\n", files.error().message.c_str());
      std::exit(1);
    }
    const std::string json = meme::meme_files_json(files.value());
    records = files.value().size();
    json_bytes = json.size();
    sink += json.size();
  };
  auto scan_only = [&] { sink += meme::scan_folder(folder).value().size(); };
  // Compares the length alone, which is cheap enough to stay inside the timed call. It relies on
  // json_bytes from scan_and_reply, and on the folder not changing during the run.
  auto direct_reply = [&] {
    auto json = meme::scan_folder_json(folder);
    if (!json || json.value().size() != json_bytes) {
      std::fprintf(stderr, "scan_folder_json disagrees with the records\n");
      std::exit(1);
    }
    sink += json.value().size();
  };
  std::size_t listing_bytes = 0;
  auto listing_reply = [&] {
    auto listed = meme::scan_folder_listing(folder);
    if (!listed) {
      std::fprintf(stderr, "scan_folder_listing failed: %s\n", listed.error().message.c_str());
      std::exit(1);
    }
    listing_bytes = listed.value().size();
    sink += listing_bytes;
  };
  auto times_reply = [&] {
    auto times = meme::list_picture_times(folder);
    if (!times) {
      std::fprintf(stderr, "list_picture_times failed: %s\n", times.error().message.c_str());
      std::exit(1);
    }
    sink += times.value().modified_ms.size();
  };
  auto baseline = [&] { sink += readdir_stat_loop(folder); };
  auto listing = [&] { sink += listing_only(folder); };

  // Warm the caches for both sides first.
  baseline();
  // Must also come before direct_reply is timed: it sets json_bytes, which would otherwise still
  // be 0 and make that check fail.
  scan_and_reply();

  // Three interleaved passes, so that drift on the machine hits every side alike.
  std::vector<double> base_runs, ours_runs, scan_runs, list_runs, direct_runs, listing_runs,
      times_runs;
  // With nine rounds per call, each side gets 3 x 9 = 27 timed runs, reduced to three medians.
  for (int r = 0; r < 3; ++r) {
    base_runs.push_back(median_ms(baseline));
    ours_runs.push_back(median_ms(scan_and_reply));
    scan_runs.push_back(median_ms(scan_only));
    list_runs.push_back(median_ms(listing));
    direct_runs.push_back(median_ms(direct_reply));
    listing_runs.push_back(median_ms(listing_reply));
    times_runs.push_back(median_ms(times_reply));
  }
  // The median of the three medians, index 3 / 2 = 1 after sorting. It sorts the caller's vector
  // in place, so the pass order is lost.
  const auto middle = [](std::vector<double> &v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double base_ms = middle(base_runs), ours_ms = middle(ours_runs),
               scan_ms = middle(scan_runs), list_ms = middle(list_runs),
               direct_ms = middle(direct_runs), listing_ms = middle(listing_runs),
               times_ms = middle(times_runs);

  std::printf("folder              %s (%d entries)\n", folder.c_str(), entries);
  std::printf("records             %zu, JSON %zu bytes\n", records, json_bytes);
  std::printf("readdir+stat loop   %8.2f ms (median)\n", base_ms);
  std::printf("listing alone       %8.2f ms (median; ratio %.3f, the floor)\n", list_ms,
              list_ms / base_ms);
  std::printf("scan_folder         %8.2f ms (median)\n", scan_ms);
  std::printf("scan_folder + JSON  %8.2f ms (median; ratio %.3f): records, then meme_files_json\n",
              ours_ms, ours_ms / base_ms);
  std::printf("scan_folder_json    %8.2f ms (median): the reply straight from the listing\n",
              direct_ms);
  std::printf("scan_folder_listing %8.2f ms (median): the reply the command sends, %zu bytes\n",
              listing_ms, listing_bytes);
  std::printf("picture times       %8.2f ms (median; ratio %.3f): asked only for 最近添加\n",
              times_ms, times_ms / base_ms);
  // Below 1 means faster than the baseline: 14 ms against 40 ms gives 0.350. The target is printed
  // for the reader; missing it does not change the exit code.
  std::printf(
      "ratio               %8.3f (scan_folder_listing / readdir+stat loop; target <= 0.35)\n",
      listing_ms / base_ms);
  // Even an empty folder adds the two bytes of "[]" to sink, so a run that gets this far returns
  // 0.
  return sink == 0 ? 1 : 0;
}
