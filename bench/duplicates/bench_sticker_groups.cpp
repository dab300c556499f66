// find_duplicates over a folder of stickers made by make_stickers.sh: few templates, many
// phrases, and true copies beside some of them. Names say what a picture shows (the part before
// "~" and the extension), so every group can be judged: a false group holds two different
// stickers; a copy is found when it shares a group with its sticker. Prints the time against a
// bare decode of every picture within 64 pixels in the same run, too.
//
//   bench_sticker_groups FOLDER

#include "commands/find_duplicates.hpp"
#include "core/regular_file.hpp"
#include "media/picture.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// "t1-w3~half.png" and "t1-w3.webp" both show "t1-w3".
std::string shows(const std::string &name) {
  const auto cut = name.find_first_of("~.");
  return name.substr(0, cut);
}

bool is_copy(const std::string &name) {
  return name.find('~') != std::string::npos;
}

template <typename F> double milliseconds(F &&f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_sticker_groups FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::size_t stickers = 0, copies = 0;
  std::vector<std::string> files;
  for (const auto &entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("."))
      continue;
    files.push_back(entry.path().string());
    ++(is_copy(name) ? copies : stickers);
  }
  const double decode = milliseconds([&] {
    for (const auto &file : files)
      if (auto opened = meme::open_regular_file(file))
        (void)meme::media::decode_picture_within(file, opened.file, 64);
  });
  meme::result<meme::duplicates_found> found = meme::fail(std::string("not run"));
  const double search = milliseconds([&] { found = meme::find_duplicates(folder, {}); });
  if (!found) {
    std::fprintf(stderr, "find_duplicates: %s\n", found.error().message.c_str());
    return 1;
  }
  std::size_t similar = 0, identical = 0, false_groups = 0, pictures_in_false = 0;
  std::set<std::string> copies_found;
  for (const auto &group : found.value().groups) {
    ++(group.kind == meme::duplicate_kind::identical ? identical : similar);
    std::map<std::string, std::vector<std::string>> by_sticker;
    for (const auto &p : group.pictures)
      by_sticker[shows(p.name)].push_back(p.name);
    if (by_sticker.size() > 1) {
      ++false_groups;
      pictures_in_false += group.pictures.size();
      if (false_groups <= 10) {
        std::printf("false group of %zu:", group.pictures.size());
        for (std::size_t k = 0; k < group.pictures.size() && k < 8; ++k)
          std::printf(" %s", group.pictures[k].name.c_str());
        std::printf(group.pictures.size() > 8 ? " ...\n" : "\n");
      }
    }
    for (const auto &[sticker, names] : by_sticker)
      if (names.size() > 1)
        for (const auto &name : names)
          if (is_copy(name))
            copies_found.insert(name);
  }
  for (const auto &file : files) {
    const std::string name = fs::path(file).filename().string();
    if (is_copy(name) && !copies_found.count(name))
      std::printf("copy not found: %s\n", name.c_str());
  }
  std::printf("pictures: %zu (%zu stickers, %zu copies)\n", files.size(), stickers, copies);
  std::printf("groups formed: %zu (%zu identical, %zu similar)\n", identical + similar, identical,
              similar);
  std::printf("false groups: %zu (holding %zu pictures)\n", false_groups, pictures_in_false);
  std::printf("copies found: %zu of %zu\n", copies_found.size(), copies);
  std::printf("copies made: %zu\n", copies);
  std::printf("copies missed: %zu\n", copies - copies_found.size());
  std::printf("ratio false / formed: %.3f\n",
              identical + similar > 0 ? double(false_groups) / double(identical + similar) : 0.0);
  std::printf("ratio missed / copies: %.3f\n",
              copies > 0 ? double(copies - copies_found.size()) / double(copies) : 0.0);
  std::printf("bare decode: %.0f ms\n", decode);
  std::printf("find_duplicates: %.0f ms\n", search);
  std::printf("ratio search / decode: %.2f\n", search / decode);
  return 0;
}
