#include "bridge/command_table.hpp"
#include "commands/find_duplicates.hpp"
#include "commands/folder_facts.hpp"
#include "commands/scan_folder.hpp"
#include "commands/trash_picture.hpp"
#include "core/file_identity.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "media/clipboard_encodings.hpp"
#include "media/picture_hash.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <type_traits>

using namespace meme;
using namespace meme::testing_support;
namespace fs = std::filesystem;

namespace {

// `name` (UTF-8) in a folder: a narrow text would be read in the system's code page on Windows.
template <typename Folder> fs::path in(const Folder &folder, std::string_view name) {
  if constexpr (std::is_same_v<Folder, temp_dir>)
    return folder.path() / path_from_utf8(name);
  else
    return folder / path_from_utf8(name);
}

// A smooth picture like a photo's large shapes, different for each seed.
rgba_image photo(std::uint32_t width, std::uint32_t height, int seed) {
  rgba_image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const double k = 1 + seed % 3, phase = seed * 0.7;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      std::uint8_t *px = &image.pixels[(std::size_t{y} * width + x) * 4];
      px[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(6.3 * k * u + phase) *
                                                  std::cos(4.1 * v + seed));
      px[1] = static_cast<std::uint8_t>(128 + 100 * std::sin(5.2 * v * k + 3 * u + phase));
      px[2] = static_cast<std::uint8_t>(128 + 100 * std::cos(3.7 * (u + v) * k + phase * 2));
      px[3] = 255;
    }
  return image;
}

rgba_image plain(std::uint32_t side, std::uint8_t level) {
  return {side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4, level)};
}

std::string png(const rgba_image &image) {
  return media::encode_png(image).value();
}

// The picture at half its size, as a chat program resizes a photo it passes on.
rgba_image halved(const rgba_image &image) {
  return media::reduce_picture(image, {image.width / 2, image.height / 2});
}

std::uint64_t hash_of(const rgba_image &image) {
  return media::difference_hash(image).value();
}

// The same picture as a lossy JPEG decoded again: what is on disk after a resave.
rgba_image resaved(const rgba_image &image) {
  return media::decode_jpeg(jpeg_rgb(image)).value();
}

// The groups as "kind: name name ..." lines, for comparing with one expectation.
// A sticker: dark marks in the middle of a light square, like two written characters; each
// `word` is 5 x 5 marks a character, row by row, '#' for ink.
rgba_image sticker(std::uint32_t side, std::string_view word, std::uint8_t background = 255) {
  rgba_image image = opaque(plain(side, background));
  const std::uint32_t mark = side / 24, left = side / 2 - 5 * mark, top = side / 2 - 3 * mark;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (word[k] != '#')
      continue;
    const std::uint32_t character = static_cast<std::uint32_t>(k / 25);
    const std::uint32_t row = k % 25 / 5, column = k % 5;
    const std::uint32_t x0 = left + (character * 6 + column) * mark, y0 = top + row * mark;
    for (std::uint32_t y = y0; y < y0 + mark; ++y)
      for (std::uint32_t x = x0; x < x0 + mark && x < side; ++x)
        for (int c = 0; c < 3; ++c)
          image.pixels[(std::size_t{y} * side + x) * 4 + c] = 30;
  }
  return image;
}

constexpr std::string_view words[] = {
    "#####..#..#####..#..#####"
    "#...##...##...##...######",
    "#...#.#.#...#...#.#.#...#"
    "#####....#....#....######",
    "..#...###.#####.###...#.."
    "#.#.#.###.#####.###.#.#.#",
    "#...##...######...##...#"
    "#####.....#####.....#####",
};

std::vector<std::string> shown(const duplicates_found &found) {
  std::vector<std::string> lines;
  for (const auto &g : found.groups) {
    std::string line = g.kind == duplicate_kind::identical ? "identical:" : "similar:";
    for (const auto &p : g.pictures)
      line += " " + p.name;
    lines.push_back(line);
  }
  return lines;
}

result<duplicates_found> search(const fs::path &dir, const duplicates_options &options = {}) {
  return find_duplicates(path_to_utf8(dir), options);
}

// Writes a picture file and answers its bytes.
const std::string &put(const fs::path &file, const std::string &bytes) {
  write_bytes(file, bytes);
  return bytes;
}

TEST(DifferenceHash, ACopyResizedOrSavedAgainLooksAlikeAndOtherPicturesDoNot) {
  const rgba_image original = photo(480, 360, 1);
  const std::uint64_t hash = hash_of(original);
  struct look_case {
    const char *name;
    rgba_image picture;
    bool alike;
  };
  const look_case cases[] = {
      {"the same pixels", original, true},
      {"half the size", halved(original), true},
      {"a quarter of the size, saved as JPEG", resaved(halved(halved(original))), true},
      {"saved as JPEG", resaved(original), true},
      {"another photo", photo(480, 360, 2), false},
      {"a third photo", photo(480, 360, 5), false},
      {"another photo of that size", photo(240, 180, 4), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const int distance = media::hash_distance(hash, hash_of(c.picture));
    EXPECT_EQ(distance <= similar_hash_distance, c.alike) << distance << " bits differ";
  }
}

TEST(DifferenceHash, PicturesOfOneShadeHaveNone) {
  struct shade_case {
    const char *name;
    rgba_image picture;
    bool hashed;
  };
  rgba_image transparent = plain(20, 0); // black, but transparent: white
  rgba_image faint = plain(90, 200);
  for (std::size_t i = 0; i < faint.pixels.size(); i += 4 * 7)
    faint.pixels[i] = 205; // a little noise of 5 levels
  const shade_case cases[] = {
      {"white", plain(50, 255), false},          {"black", opaque(plain(50, 0)), false},
      {"transparent", transparent, false},       {"faint noise", opaque(faint), false},
      {"a photo", photo(60, 40, 3), true},       {"a photo of 3 x 2 pixels", sample_rgba(), true},
      {"an empty picture", rgba_image{}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media::difference_hash(c.picture).has_value(), c.hashed);
  }
}

TEST(DifferenceHash, TransparentPixelsCountAsWhiteWhateverTheirColour) {
  rgba_image image = photo(40, 40, 1);
  rgba_image other = image;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    if ((i / 4) % 40 < 20) {
      image.pixels[i + 3] = other.pixels[i + 3] = 0;
      other.pixels[i] = static_cast<std::uint8_t>(255 - other.pixels[i]);
    }
  EXPECT_EQ(hash_of(image), hash_of(other));
}

TEST(ColourMiniature, TellsApartStickersThatShareALayoutAndNotTheirCopies) {
  const rgba_image first = sticker(240, words[0]);
  // reduced first, as the search decodes it
  const auto mini = [](const rgba_image &image) {
    return media::colour_miniature(media::reduce_picture(
        image, media::fit_within(image.width, image.height, media::miniature_decode_side)));
  };
  struct mini_case {
    const char *name;
    rgba_image picture;
    bool alike;
  };
  const mini_case cases[] = {
      {"the same", first, true},
      {"half the size, saved as JPEG", resaved(halved(first)), true},
      {"a third of the size", media::reduce_picture(first, {80, 80}), true},
      {"other words", sticker(240, words[1]), false},
      {"other words again", sticker(240, words[2]), false},
      {"the words on grey", sticker(240, words[0], 170), false},
      {"a photo", photo(240, 240, 1), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(media::miniatures_alike(mini(first), mini(c.picture)), c.alike);
  }
}

TEST(FindDuplicates, StickersOfOneLayoutWithOtherWordsDoNotGroup) {
  temp_dir dir;
  for (std::size_t i = 0; i < std::size(words); ++i)
    put(in(dir, "贴纸" + std::to_string(i) + ".png"), png(sticker(240, words[i])));
  put(in(dir, "贴纸0 小.jpg"), jpeg_rgb(halved(sticker(240, words[0]))));
  // Some of their hashes are close: only the miniatures tell those apart.
  int close = 0;
  for (std::size_t i = 0; i < std::size(words); ++i)
    for (std::size_t j = i + 1; j < std::size(words); ++j)
      close += media::hash_distance(hash_of(sticker(240, words[i])),
                                    hash_of(sticker(240, words[j]))) <= similar_hash_distance;
  EXPECT_GE(close, 2);
  auto found = search(dir.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(shown(found.value()), std::vector<std::string>{"similar: 贴纸0 小.jpg 贴纸0.png"});
}

// The picture twice as large, each pixel blended from its neighbours as an image editor enlarges.
rgba_image doubled(const rgba_image &image) {
  const std::uint32_t width = image.width * 2, height = image.height * 2;
  rgba_image out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const auto at = [&](std::int64_t x, std::int64_t y, int c) {
    x = std::clamp<std::int64_t>(x, 0, image.width - 1);
    y = std::clamp<std::int64_t>(y, 0, image.height - 1);
    return double(image.pixels[(std::size_t(y) * image.width + std::size_t(x)) * 4 + c]);
  };
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double u = (x + 0.5) / 2 - 0.5, v = (y + 0.5) / 2 - 0.5;
      const auto x0 = static_cast<std::int64_t>(std::floor(u)),
                 y0 = static_cast<std::int64_t>(std::floor(v));
      const double fx = u - double(x0), fy = v - double(y0);
      for (int c = 0; c < 4; ++c)
        out.pixels[(std::size_t{y} * width + x) * 4 + c] = static_cast<std::uint8_t>(
            std::lround((at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx) * (1 - fy) +
                        (at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx) * fy));
    }
  return out;
}

// Saved as a chat program saves: lossy, colour at half resolution.
std::string jpeg_lossy(const rgba_image &image) {
  tjhandle tj = tjInitCompress();
  unsigned char *jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, image.pixels.data(), static_cast<int>(image.width), 0,
              static_cast<int>(image.height), TJPF_RGBA, &jpeg, &size, TJSAMP_420, 75, 0);
  std::string out(reinterpret_cast<char *>(jpeg), size);
  tjFree(jpeg);
  tjDestroy(tj);
  return out;
}

std::string webp_lossy(const rgba_image &image) {
  std::uint8_t *webp = nullptr;
  const std::size_t size =
      WebPEncodeRGBA(image.pixels.data(), static_cast<int>(image.width),
                     static_cast<int>(image.height), static_cast<int>(image.width) * 4, 75, &webp);
  std::string out(reinterpret_cast<char *>(webp), size);
  WebPFree(webp);
  return out;
}

// A sticker of a template: a face on a light ground, and under it a caption of two characters
// of thin strokes in `ink`, each drawn from `seed`, so that other seeds make other words.
rgba_image captioned(std::uint32_t seed, std::uint8_t ink = 20) {
  constexpr std::uint32_t side = 240, stroke = 3;
  rgba_image image = opaque(plain(side, 236));
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      const double dx = x - 120.0, dy = y - 90.0;
      std::uint8_t *px = &image.pixels[(std::size_t{y} * side + x) * 4];
      if (dx * dx + dy * dy < 55.0 * 55.0)
        px[0] = 230, px[1] = 160, px[2] = 60;
      if ((dx + 20) * (dx + 20) + (dy + 8) * (dy + 8) < 36 ||
          (dx - 20) * (dx - 20) + (dy + 8) * (dy + 8) < 36)
        px[0] = px[1] = px[2] = 40;
    }
  std::mt19937 random(seed);
  // Two characters of 7 x 7 strokes, each stroke a cell of 3 pixels, a row or column at a time.
  for (std::uint32_t character = 0; character < 2; ++character) {
    const std::uint32_t left = 92 + character * 30, top = 176;
    for (int line = 0; line < 5; ++line) {
      const bool across = random() % 2;
      const std::uint32_t at = random() % 7, from = random() % 3, length = 4 + random() % 4;
      for (std::uint32_t k = from; k < std::min<std::uint32_t>(7, from + length); ++k) {
        const std::uint32_t cx = across ? k : at, cy = across ? at : k;
        for (std::uint32_t y = top + cy * stroke; y < top + (cy + 1) * stroke; ++y)
          for (std::uint32_t x = left + cx * stroke; x < left + (cx + 1) * stroke; ++x)
            for (int c = 0; c < 3; ++c)
              image.pixels[(std::size_t{y} * side + x) * 4 + c] = ink;
      }
    }
  }
  return image;
}

// Words in thin strokes under one face: their miniatures agree, only the details tell the
// stickers apart; copies resaved, resized either way and saved in the other format are found.
TEST(FindDuplicates, OneTemplateWithOtherWordsNeverGroupsAndItsTrueCopiesDo) {
  temp_dir dir;
  const auto mini = [](const rgba_image &image) {
    return media::colour_miniature(media::reduce_picture(
        image, media::fit_within(image.width, image.height, media::miniature_decode_side)));
  };
  constexpr std::uint32_t stickers = 6;
  for (std::uint32_t i = 0; i < stickers; ++i) {
    put(in(dir, "字" + std::to_string(i) + ".png"), png(captioned(i)));
    EXPECT_TRUE(media::miniatures_alike(mini(captioned(0)), mini(captioned(i)))) << i;
  }
  put(in(dir, "字0 again.jpg"), jpeg_lossy(captioned(0)));
  put(in(dir, "字1 half.png"), png(halved(captioned(1))));
  put(in(dir, "字2 double.jpg"), jpeg_lossy(doubled(captioned(2))));
  put(in(dir, "字3.webp"), webp_lossy(captioned(3)));
  put(in(dir, "字5 half.webp"), webp_lossy(halved(captioned(5))));
  auto found = search(dir.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(shown(found.value()), (std::vector<std::string>{
                                      "similar: 字0 again.jpg 字0.png",
                                      "similar: 字1 half.png 字1.png",
                                      "similar: 字2 double.jpg 字2.png",
                                      "similar: 字3.png 字3.webp",
                                      "similar: 字5 half.webp 字5.png",
                                  }));
}

// The picture at three quarters of its size, each pixel the exact average of the area it
// covers, as an image program makes a smaller copy.
rgba_image three_quarters(const rgba_image &image) {
  const std::uint32_t width = image.width * 3 / 4, height = image.height * 3 / 4;
  rgba_image out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const auto weight = [](std::uint32_t o, std::uint32_t s) { // of source pixel s in output o
    const double from = o * 4.0 / 3, to = (o + 1) * 4.0 / 3;
    return std::max(0.0, std::min<double>(s + 1, to) - std::max<double>(s, from)) * 0.75;
  };
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (std::uint32_t sy = y * 4 / 3; sy <= (y + 1) * 4 / 3 && sy < image.height; ++sy)
          for (std::uint32_t sx = x * 4 / 3; sx <= (x + 1) * 4 / 3 && sx < image.width; ++sx)
            sum += weight(y, sy) * weight(x, sx) *
                   image.pixels[(std::size_t{sy} * image.width + sx) * 4 + c];
        out.pixels[(std::size_t{y} * width + x) * 4 + c] =
            static_cast<std::uint8_t>(std::clamp(sum + 0.5, 0.0, 255.0));
      }
  return out;
}

// A sticker whose face is a box with sharp edges on a white ground, and a caption under it.
rgba_image boxed(std::uint32_t seed) {
  rgba_image image = captioned(seed);
  for (std::uint32_t y = 0; y < 160; ++y)
    for (std::uint32_t x = 0; x < 240; ++x) {
      std::uint8_t *px = &image.pixels[(std::size_t{y} * 240 + x) * 4];
      const bool box = x >= 50 && x < 190 && y >= 30 && y < 150;
      const double dx = x - 95.0, ex = x - 145.0, dy = y - 80.0;
      const bool eye = dx * dx + dy * dy < 144 || ex * ex + dy * dy < 144;
      const bool blue = box && !eye;
      px[0] = blue ? 111 : 255, px[1] = blue ? 168 : 255, px[2] = blue ? 220 : 255;
    }
  return image;
}

// A copy at three quarters of the size, saved as JPEG, is decoded in steps other than the PNG it
// was made of (scaled by the JPEG decoder, then reduced): its looks are the same all the same.
TEST(FindDuplicates, ACopyAtThreeQuartersSavedAsJpegIsFound) {
  struct template_case {
    const char *name;
    rgba_image (*sticker)(std::uint32_t);
  };
  for (const template_case t :
       {template_case{"a round face", [](std::uint32_t seed) { return captioned(seed); }},
        {"a box", boxed}}) {
    SCOPED_TRACE(t.name);
    temp_dir dir;
    std::vector<std::string> expected;
    for (std::uint32_t i = 0; i < 6; ++i) {
      const std::string name = "字" + std::to_string(i);
      put(in(dir, name + ".png"), png(t.sticker(i)));
      put(in(dir, name + " small.jpg"), jpeg_lossy(three_quarters(t.sticker(i))));
      expected.push_back("similar: " + name + " small.jpg " + name + ".png");
    }
    auto found = search(dir.path());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(shown(found.value()), expected);
  }
}

// Under 100 pixels the words are a few pixels high, and faint ones fainter still: stickers that
// small are told apart too.
TEST(FindDuplicates, SmallStickersWithOtherFaintWordsNeverGroup) {
  temp_dir dir;
  for (std::uint32_t i = 0; i < 6; ++i)
    put(in(dir, "小字" + std::to_string(i) + ".png"),
        png(media::reduce_picture(captioned(i, 150), {80, 80})));
  auto found = search(dir.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(shown(found.value()), std::vector<std::string>{});
}

// The folder of most tests: identical pictures, pictures of one size with other bytes, copies
// that look alike, and pictures that only look plain.
class DuplicateFolder : public testing::Test {
protected:
  DuplicateFolder() {
    fs::create_directory(dir);
    const rgba_image beach = photo(480, 360, 1);
    put(in(dir, "海边.png"), png(beach));
    put(in(dir, "海边_taged_旅行_夏天.jpg"), jpeg_rgb(halved(beach)));
    // BMPs of one size: the same number of bytes whatever they show.
    put(in(dir, "山.bmp"), bmp24(photo(64, 48, 2)));
    put(in(dir, "云.bmp"), bmp24(photo(64, 48, 3)));
    const std::string sticker = png(photo(120, 120, 4));
    put(in(dir, "贴纸.png"), sticker);
    put(in(dir, "贴纸 (2)_taged_开心.png"), sticker);
    put(in(dir, "贴纸 (3).png"), sticker);
    // A GIF is not decoded here, but its copies hold its bytes.
    put(in(dir, "跳舞.gif"), tiny_gif());
    put(in(dir, "跳舞_taged_动图.gif"), tiny_gif());
    std::string other_gif = tiny_gif();
    other_gif[13] = '\x7f'; // another colour, the same size
    put(in(dir, "跳舞 红.gif"), other_gif);
    put(in(dir, "白.png"), png(plain(40, 255)));
    put(in(dir, "黑.png"), png(opaque(plain(30, 0))));
    put(in(dir, "不是图片.jpg"), "a note, not a picture at all.");
    put(in(dir, "也不是.jpg"), "a note, not a picture at all!");
    put(in(dir, "空.png"), "");
  }
  temp_dir root; // one per test: a second temp_dir would be the same folder
  fs::path dir = in(root, "表情包");
};

TEST_F(DuplicateFolder, GroupsIdenticalBytesAndLooksAndNothingElse) {
  auto found = search(dir);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(shown(found.value()), (std::vector<std::string>{
                                      "identical: 贴纸 (2)_taged_开心.png 贴纸 (3).png 贴纸.png",
                                      "identical: 跳舞.gif 跳舞_taged_动图.gif",
                                      "similar: 海边.png 海边_taged_旅行_夏天.jpg",
                                  }));
  EXPECT_EQ(found.value().pictures, 14u);
  EXPECT_EQ(found.value().skipped, 0u);
}

TEST_F(DuplicateFolder, EachPictureComesWithItsSizeDimensionsAndTags) {
  auto found = search(dir);
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found.value().groups.size(), 3u);
  const auto &gif = found.value().groups[1].pictures;
  EXPECT_EQ(gif[1].path, path_to_utf8(in(dir, "跳舞_taged_动图.gif")));
  EXPECT_EQ(gif[1].size, tiny_gif().size());
  EXPECT_EQ(std::make_pair(gif[1].width, gif[1].height), std::make_pair(1u, 1u));
  EXPECT_EQ(gif[1].tags, std::vector<std::string>{"动图"});
  const auto &beach = found.value().groups[2].pictures;
  EXPECT_EQ(std::make_pair(beach[0].width, beach[0].height), std::make_pair(480u, 360u));
  EXPECT_EQ(std::make_pair(beach[1].width, beach[1].height), std::make_pair(240u, 180u));
  EXPECT_EQ(beach[1].tags, (std::vector<std::string>{"旅行", "夏天"}));
  EXPECT_EQ(beach[1].size, fs::file_size(in(dir, "海边_taged_旅行_夏天.jpg")));
}

TEST_F(DuplicateFolder, AnIdenticalGroupCountsOnceAmongThoseThatLookAlike) {
  // A resized copy of the sticker looks like all three; the group of three stands for them.
  put(in(dir, "贴纸 小.png"), png(halved(photo(120, 120, 4))));
  auto found = search(dir);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(shown(found.value()).back(), "similar: 贴纸 (2)_taged_开心.png 贴纸 小.png");
}

// A symbolic link to `target` named `link` beside it, where the system lets a test make one
// (Wine does not).
bool linked(const fs::path &target, const fs::path &link) {
  std::error_code error;
  fs::create_symlink(target.filename(), link, error);
  if (error)
    std::printf("no symbolic links here (%s): that case is left out\n", error.message().c_str());
  return !error && fs::exists(link);
}

// A symbolic link and its target are one picture, and so are hard links of one file: no name of
// it is offered as a copy of another, and a true copy beside them is still found.
TEST(FindDuplicates, NamesOfOneFileAreOnePictureBesideATrueCopy) {
  temp_dir dir;
  const std::string cat = put(in(dir, "cat_taged_猫.png"), png(photo(90, 60, 1)));
  put(in(dir, "别的.png"), png(photo(90, 60, 2)));
  fs::create_hard_link(in(dir, "cat_taged_猫.png"), in(dir, "hard.png"));
  std::vector<std::string> other_names{"hard.png"};
  if (linked(in(dir, "cat_taged_猫.png"), in(dir, "link.png")))
    other_names.push_back("link.png");
  struct names_case {
    const char *name;
    std::vector<std::string> copies; // put beside them first
    std::vector<std::string> groups;
  };
  const names_case cases[] = {
      {"a link and a hard link alone", {}, {}},
      {"beside a true copy", {"副本.png"}, {"identical: cat_taged_猫.png 副本.png"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &copy : c.copies)
      put(in(dir, copy), cat);
    auto found = search(dir.path());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(shown(found.value()), c.groups);
    EXPECT_EQ(found.value().pictures, 2 + c.copies.size()); // files, not names
    if (found.value().groups.empty())
      continue;
    const auto &pictures = found.value().groups.front().pictures;
    // The name that is no link stands for the file (of two, the first); the others come with it.
    EXPECT_EQ(pictures[0].other_names, other_names);
    EXPECT_EQ(pictures[0].identity,
              identity_text(identity_of_target(path_to_utf8(in(dir, other_names.back()))).value()));
    EXPECT_NE(pictures[1].identity, pictures[0].identity);
    EXPECT_TRUE(pictures[1].other_names.empty());
  }
}

// Keeping one name of a file never trashes the file through another of its names.
TEST(TrashPicture, RefusesEveryNameOfTheFileKept) {
  temp_dir dir;
  const fs::path kept = in(dir, "hard.png");
  put(in(dir, "cat_taged_猫.png"), png(photo(30, 20, 1)));
  fs::create_hard_link(in(dir, "cat_taged_猫.png"), kept);
  const std::string spare = identity_text(identity_of_target(path_to_utf8(kept)).value());
  constexpr const char *refused = "这是保留的那张图片的另一个名字，未移到回收站";
  struct spare_case {
    std::string name;
    std::string spare;
    const char *error;
  };
  std::vector<spare_case> cases = {
      {"cat_taged_猫.png", spare, refused},
      {"hard.png", spare, refused},
      {"cat_taged_猫.png", "not an identity", "保留的图片说不清是哪个文件，未移动"},
  };
  if (linked(in(dir, "cat_taged_猫.png"), in(dir, "link.png"))) {
    cases.push_back({"link.png", spare, refused});
    // kept as the link: its target is the kept file
    const std::string by_link =
        identity_text(identity_of_target(path_to_utf8(in(dir, "link.png"))).value());
    cases.push_back({"cat_taged_猫.png", by_link, refused});
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto trashed = trash_picture(path_to_utf8(in(dir, c.name)), c.spare);
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().message, c.error);
    EXPECT_EQ(read_file(kept), png(photo(30, 20, 1)));
  }
}

TEST(FindDuplicates, EqualSizesWithOtherBytesNeverGroup) {
  // Pairs go straight to a comparison, larger sets through digests first; a difference in the
  // last byte or past the first block of the reading counts as much as one in the first.
  temp_dir dir;
  std::string bytes(200 * 1024, 'x');
  const auto with = [&](std::size_t at, char c) {
    std::string changed = bytes;
    changed[at] = c;
    return changed;
  };
  const std::string a = with(0, 'a'), b = with(bytes.size() - 1, 'b'), c = with(70000, 'c');
  put(in(dir, "1.gif"), a);
  put(in(dir, "2.gif"), b);
  auto pair = search(dir.path());
  ASSERT_TRUE(pair) << pair.error();
  EXPECT_TRUE(pair.value().groups.empty());

  put(in(dir, "3.gif"), c);
  put(in(dir, "4.gif"), b);
  put(in(dir, "5.gif"), bytes);
  put(in(dir, "6.gif"), c);
  auto set = search(dir.path());
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(shown(set.value()),
            (std::vector<std::string>{"identical: 2.gif 4.gif", "identical: 3.gif 6.gif"}));
}

TEST(FindDuplicates, AFolderWithoutDuplicatesAnswersNoGroups) {
  temp_dir dir;
  auto empty = search(dir.path());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty.value().groups.empty());
  EXPECT_EQ(empty.value().pictures, 0u);

  put(in(dir, "a.png"), png(photo(50, 50, 1)));
  put(in(dir, "b.png"), png(photo(50, 50, 2)));
  put(in(dir, "b.txt"), png(photo(50, 50, 2))); // not a picture's name
  auto two = search(dir.path());
  ASSERT_TRUE(two) << two.error();
  EXPECT_TRUE(two.value().groups.empty());
  EXPECT_EQ(two.value().pictures, 2u);
}

TEST(FindDuplicates, AFolderThatIsNotThereFailsAsTheScanDoes) {
  temp_dir dir;
  put(in(dir, "file.png"), png(photo(10, 10, 1)));
  for (const fs::path &missing : {in(dir, "gone"), in(dir, "file.png")}) {
    SCOPED_TRACE(path_to_utf8(missing));
    auto found = search(missing);
    ASSERT_FALSE(found);
    auto scanned = scan_folder(path_to_utf8(missing));
    ASSERT_FALSE(scanned);
    EXPECT_EQ(found.error().message, scanned.error().message);
  }
}

// Pictures that go while the search runs are left out; the search goes on.
TEST_F(DuplicateFolder, APictureThatGoesMidwayIsLeftOut) {
  struct going_case {
    const char *phase;
    const char *gone;
    std::vector<std::string> groups;
  };
  const going_case cases[] = {
      {"bytes",
       "贴纸 (3).png",
       {"identical: 贴纸 (2)_taged_开心.png 贴纸.png", "identical: 跳舞.gif 跳舞_taged_动图.gif",
        "similar: 海边.png 海边_taged_旅行_夏天.jpg"}},
      {"looks",
       "海边.png",
       {"identical: 贴纸 (2)_taged_开心.png 贴纸 (3).png 贴纸.png",
        "identical: 跳舞.gif 跳舞_taged_动图.gif"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.phase);
    const fs::path moved = in(root, std::string(c.phase) + ".saved");
    duplicates_options options;
    options.progress = [&](const duplicates_progress &p) {
      if (p.phase == c.phase && p.done == 0)
        fs::rename(in(dir, c.gone), moved);
    };
    auto found = search(dir, options);
    fs::rename(moved, in(dir, c.gone));
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(shown(found.value()), c.groups);
  }
}

TEST_F(DuplicateFolder, ProgressGoesThroughThePhasesInOrderAndEndsComplete) {
  std::vector<std::string> told;
  duplicates_options options;
  options.progress = [&](const duplicates_progress &p) {
    told.push_back(std::string(p.phase) + " " + std::to_string(p.done) + "/" +
                   std::to_string(p.total));
  };
  ASSERT_TRUE(search(dir, options));
  // 14 listed; 10 of shared sizes (3 GIFs, 2 BMPs, 3 stickers, 2 notes); 9 to decode, the
  // sticker's copies left out.
  ASSERT_GE(told.size(), 6u);
  EXPECT_EQ(told.front(), "list 0/0");
  EXPECT_EQ(told[told.size() - 1], "compare 2/2");
  EXPECT_NE(std::find(told.begin(), told.end(), "check 2/2"), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), "list 14/0"), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), "bytes 0/10"), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), "bytes 10/10"), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), "looks 0/9"), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), "looks 9/9"), told.end());
  // Only the beach and its copy have hashes close enough to be looked at closer, and then in
  // detail.
  EXPECT_NE(std::find(told.begin(), told.end(), "check 0/2"), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), "compare 0/2"), told.end());
}

TEST_F(DuplicateFolder, HashesAreKeptSoThatASecondSearchDecodesOnlyWhatChanged) {
  const fs::path cache = in(root, "hashes.txt");
  // the first report of the two phases that decode: how many pictures were kept from before
  std::vector<std::string> first;
  duplicates_options options;
  options.threads = 3;
  options.progress = [&](const duplicates_progress &p) {
    const std::string told =
        std::string(p.phase) + " " + std::to_string(p.done) + "/" + std::to_string(p.total);
    if ((p.phase == "looks" || p.phase == "check") &&
        (first.empty() || !first.back().starts_with(p.phase)))
      first.push_back(told);
  };
  const auto groups_now = [&] {
    first.clear();
    // the facts as a new start finds them kept
    options.facts = std::make_shared<picture_facts_index>(path_to_utf8(dir), cache,
                                                          list_folder_pictures);
    auto found = search(dir, options);
    EXPECT_TRUE(found) << found.error();
    return found ? shown(found.value()) : std::vector<std::string>{};
  };
  const auto groups = groups_now();
  EXPECT_EQ(first, (std::vector<std::string>{"looks 0/9", "check 0/2"}));
  EXPECT_EQ(groups.size(), 3u);

  // Unchanged: the hashes come from the cache, and the answer is the same.
  EXPECT_EQ(groups_now(), groups);
  EXPECT_EQ(first, (std::vector<std::string>{"looks 9/9", "check 0/2"}));

  // Another picture under one name, later: decoded again, and it no longer looks alike.
  put(in(dir, "海边.png"), png(photo(480, 360, 9)));
  fs::last_write_time(in(dir, "海边.png"),
                      fs::last_write_time(in(dir, "海边.png")) + std::chrono::hours(1));
  const auto changed = groups_now();
  EXPECT_EQ(first, (std::vector<std::string>{"looks 8/9", "check 0/0"}));
  EXPECT_EQ(changed.size(), 2u);

  // A damaged cache is only made again.
  put(cache, "picture facts 1\n" + path_to_utf8(dir) + "\nnot a line\n12 x - - a.png\n1 2 3 4 b.png\n");
  EXPECT_EQ(groups_now(), changed);
  EXPECT_EQ(first, (std::vector<std::string>{"looks 0/9", "check 0/0"}));

  // Hashes made the way of an earlier version, under the files as they are, are made again.
  const std::string kept = read_file(cache);
  put(cache, "picture facts 0" + kept.substr(kept.find('\n')));
  EXPECT_EQ(groups_now(), changed);
  EXPECT_EQ(first, (std::vector<std::string>{"looks 0/9", "check 0/0"}));
}

TEST_F(DuplicateFolder, AStoppedSearchFailsAndKeepsWhatItMade) {
  struct stop_case {
    const char *phase;
    int goes_on;       // times the search is let go on after the phase has begun
    std::size_t lines; // in the cache afterwards, its two first lines included; 0: none written
  };
  for (const stop_case c : {stop_case{"list", 0, 0},
                            {"bytes", 0, 0},
                            {"looks", 1, 3},
                            {"check", 0, 11},
                            {"compare", 0, 11}}) {
    SCOPED_TRACE(c.phase);
    const fs::path cache = in(root, std::string(c.phase) + ".txt");
    bool begun = false;
    int asked = 0;
    duplicates_options options;
    options.facts =
        std::make_shared<picture_facts_index>(path_to_utf8(dir), cache, list_folder_pictures);
    options.progress = [&](const duplicates_progress &p) { begun = begun || p.phase == c.phase; };
    options.stopped = [&] { return begun && asked++ >= c.goes_on; };
    auto found = search(dir, options);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message, search_stopped);
    const std::string kept = fs::exists(cache) ? read_file(cache) : "";
    EXPECT_EQ(static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n')), c.lines);
  }
}

// An app_handle that lets a test act when an event is sent.
class event_handle final : public app_handle {
public:
  explicit event_handle(fs::path dir) : m_dir(std::move(dir)) {}
  result<fs::path> app_data_dir() override { return m_dir; }
  std::optional<std::string> pick_folder(const std::optional<std::string> &) override {
    return std::nullopt;
  }
  void send_event(std::string_view name, std::string detail) override {
    events.emplace_back(std::string(name), detail);
    if (on_event)
      on_event(detail);
  }
  result<void> start_installer(const installer_file &) override { return fail("no"); }

  std::vector<std::pair<std::string, std::string>> events;
  std::function<void(const std::string &)> on_event;

private:
  fs::path m_dir;
};

TEST_F(DuplicateFolder, TheCommandAnswersGroupsAndSendsProgressEvents) {
  const fs::path data = in(root, "data");
  fake_app_handle app(data);
  const command *find = find_command("find_duplicates");
  ASSERT_NE(find, nullptr);
  auto reply = find->run({{"folderPath", path_to_utf8(dir)}}, app);
  ASSERT_TRUE(reply) << reply.error();
  const auto answer = nlohmann::ordered_json::parse(reply.value());
  EXPECT_EQ(answer["pictures"], 14);
  EXPECT_EQ(answer["skipped"], 0);
  ASSERT_EQ(answer["groups"].size(), 3u);
  const auto &group = answer["groups"][2];
  EXPECT_EQ(group["kind"], "similar");
  EXPECT_EQ(
      group["pictures"][1].dump(),
      nlohmann::ordered_json(
          {{"path", path_to_utf8(in(dir, "海边_taged_旅行_夏天.jpg"))},
           {"name", "海边_taged_旅行_夏天.jpg"},
           {"size", fs::file_size(in(dir, "海边_taged_旅行_夏天.jpg"))},
           {"width", 240},
           {"height", 180},
           {"tags", {"旅行", "夏天"}},
           {"identity",
            identity_text(
                identity_of_target(path_to_utf8(in(dir, "海边_taged_旅行_夏天.jpg"))).value())},
           {"other_names", nlohmann::ordered_json::array()}})
          .dump());
  EXPECT_EQ(answer["groups"][0]["kind"], "identical");

  ASSERT_FALSE(app.events.empty());
  for (const auto &[name, detail] : app.events)
    EXPECT_EQ(name, duplicates_progress_event);
  EXPECT_EQ(app.events.back().second, R"({"phase":"compare","done":2,"total":2})");
  // The hashes went to the app data folder.
  EXPECT_EQ(fs::exists(data / "picture_facts") && !fs::is_empty(data / "picture_facts"), true);
}

TEST_F(DuplicateFolder, ANewSearchOrACancelStopsTheOneBefore) {
  const fs::path data = in(root, "data");
  for (const bool by_cancel : {false, true}) {
    SCOPED_TRACE(by_cancel ? "cancel" : "new search");
    event_handle app(data);
    std::optional<result<duplicates_found>> newer;
    app.on_event = [&](const std::string &detail) {
      if (detail.find("\"bytes\"") == std::string::npos || newer)
        return;
      if (by_cancel) {
        cancel_duplicates();
        newer.emplace(fail("cancelled"));
      } else {
        // the second search runs inside the first one's event, on its thread
        event_handle other(data);
        newer.emplace(find_duplicates(other, path_to_utf8(dir)));
      }
    };
    auto first = find_duplicates(app, path_to_utf8(dir));
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().message, search_stopped);
    ASSERT_TRUE(newer);
    if (!by_cancel) {
      ASSERT_TRUE(*newer) << newer->error();
      EXPECT_EQ(newer->value().groups.size(), 3u);
    }
  }
  // The next search runs to its end.
  event_handle app(data);
  EXPECT_TRUE(find_duplicates(app, path_to_utf8(dir)));
}

} // namespace
