// find_duplicates over a folder of 100,000 small pictures (distinct PNGs of 96 x 96 and 120 x 80,
// one in a hundred saved twice, one in a hundred with a smaller JPEG copy), first with no kept
// hashes (cold: every picture decoded) and then again with them (warm: only the pictures whose
// hashes are close are decoded, for their miniatures), against a bare read of
// every file of the folder in the same run; for reference, a bare decode of every picture. One
// thread each, so that the ratios do not follow the number of cores; the application decodes on
// up to four. Medians of the rounds.
//
//   bench_duplicates [folder] [pictures] [rounds]   (default /tmp/meme-bench-duplicates, 100000, 3)

#include "commands/find_duplicates.hpp"
#include "commands/folder_facts.hpp"
#include "core/file_io.hpp"
#include "core/regular_file.hpp"
#include "media/clipboard_encodings.hpp"
#include "media/picture.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

meme::media::rgba_image picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  std::mt19937 random(seed);
  meme::media::rgba_image image{width, height,
                                std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
  const auto base = static_cast<std::uint8_t>(random() % 256);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    image.pixels[i] = image.pixels[i + 1] = base;
  for (int shape = 0; shape < 6; ++shape) {
    const auto x0 = static_cast<std::uint32_t>(random() % width),
               y0 = static_cast<std::uint32_t>(random() % height);
    const std::uint32_t x1 = std::min<std::uint32_t>(width, x0 + 4 + random() % (width / 2));
    const std::uint32_t y1 = std::min<std::uint32_t>(height, y0 + 4 + random() % (height / 2));
    const std::uint8_t colour[3] = {static_cast<std::uint8_t>(random()),
                                    static_cast<std::uint8_t>(random()),
                                    static_cast<std::uint8_t>(random())};
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = x0; x < x1; ++x)
        std::copy(colour, colour + 3, &image.pixels[(std::size_t{y} * width + x) * 4]);
  }
  return image;
}

std::string jpeg_of(const meme::media::rgba_image &image) {
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, image.pixels.data(), static_cast<int>(image.width), 0,
              static_cast<int>(image.height), TJPF_RGBA, &jpeg, &size, TJSAMP_420, 85, 0);
  std::string out(reinterpret_cast<char *>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

void write(const fs::path &file, const std::string &bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Made once and kept while its marker is there.
void make_folder(const fs::path &folder, std::size_t count) {
  const fs::path ready = folder / (".ready-" + std::to_string(count) + "-96");
  if (fs::exists(ready))
    return;
  std::printf("making %zu pictures in %s\n", count, folder.c_str());
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (std::size_t i = 0; i < count; ++i) {
    const auto seed = static_cast<std::uint32_t>(i);
    const auto image = i % 2 ? picture(96, 96, seed) : picture(120, 80, seed);
    const std::string name = "图" + std::to_string(i);
    if (i % 100 == 1) {
      write(folder / (name + " (2).png"), meme::media::encode_png(image).value());
      ++i;
    } else if (i % 100 == 51) {
      write(folder / (name + " 小.jpg"), jpeg_of(meme::media::reduce_picture(
                                             image, {image.width * 3 / 4, image.height * 3 / 4})));
      ++i;
    }
    write(folder / (name + ".png"), meme::media::encode_png(image).value());
  }
  write(ready, "");
}

template <typename F> double milliseconds(F &&f) {
  const auto start = clock_type::now();
  f();
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::vector<std::string> files_of(const fs::path &folder) {
  std::vector<std::string> files;
  for (const auto &entry : fs::directory_iterator(folder))
    if (entry.path().extension() != "" && entry.path().filename().string()[0] != '.')
      files.push_back(entry.path().string());
  return files;
}

} // namespace

int main(int argc, char **argv) {
  const fs::path folder = argc > 1 ? argv[1] : "/tmp/meme-bench-duplicates";
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  make_folder(folder, count);
  const fs::path cache = folder.string() + ".hashes";
  const auto files = files_of(folder);

  std::vector<double> cold, warm, read, decode;
  std::size_t groups = 0;
  for (int round = 0; round < rounds; ++round) {
    std::size_t bytes = 0;
    read.push_back(milliseconds([&] {
      for (const auto &file : files)
        if (auto opened = meme::open_regular_file(file))
          if (auto all = opened.file.read_all())
            bytes += all.value().size();
    }));
    decode.push_back(milliseconds([&] {
      for (const auto &file : files)
        if (auto opened = meme::open_regular_file(file))
          (void)meme::media::decode_picture_within(file, opened.file, 64);
    }));
    meme::duplicates_options options;
    fs::remove(cache);
    // each search as a new start finds the facts: read from their file
    const auto kept_facts = [&] {
      return std::make_shared<meme::picture_facts_index>(folder.string(), cache,
                                                         meme::list_folder_pictures);
    };
    cold.push_back(milliseconds([&] {
      options.facts = kept_facts();
      auto found = meme::find_duplicates(folder.string(), options);
      groups = found ? found.value().groups.size() : 0;
    }));
    warm.push_back(milliseconds([&] {
      options.facts = kept_facts();
      (void)meme::find_duplicates(folder.string(), options);
    }));
    std::printf("round %d: read %.0f ms (%zu MB), decode %.0f ms, cold %.0f ms, warm %.0f ms, "
                "%zu groups\n",
                round + 1, read.back(), bytes >> 20, decode.back(), cold.back(), warm.back(),
                groups);
  }
  std::printf("pictures: %zu, groups found: %zu, hashes kept: %ju KB\n", files.size(), groups,
              static_cast<std::uintmax_t>(fs::file_size(cache) >> 10));
  std::printf("bare read median: %.0f ms\n", median(read));
  std::printf("bare decode median: %.0f ms\n", median(decode));
  std::printf("find_duplicates cold median: %.0f ms\n", median(cold));
  std::printf("find_duplicates warm median: %.0f ms\n", median(warm));
  std::printf("ratio cold / decode: %.2f\n", median(cold) / median(decode));
  std::printf("ratio warm / decode: %.2f\n", median(warm) / median(decode));
  std::printf("ratio warm / read: %.2f\n", median(warm) / median(read));
}
