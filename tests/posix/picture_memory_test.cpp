// What one reduced decoding and a page of thumbnail makings cost in memory, measured in this
// process: the kernel's peak of its resident memory, reset before each measure.

#include "animation_files.hpp"
#include "commands/find_duplicates.hpp"
#include "media/animated_webp.hpp"
#include "media/picture.hpp"
#include "media/thumbnail.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"
#include "web/asset_path.hpp"

#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace meme;
using namespace meme::testing_support;

namespace {

constexpr std::uint32_t big_side = 10'240; // 105 megapixels, 419 MB decoded

std::uint64_t status_kb(const char *field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0)
      return std::stoull(line.substr(line.find(':') + 1));
  return 0;
}

// Sets the peak back to the memory resident now; false where the kernel does not allow it.
bool reset_peak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return !clear.fail() && status_kb("VmHWM:") <= status_kb("VmRSS:") + 2048;
}

// How far above the memory resident before `work` the peak went during it, in bytes.
template <typename F> std::uint64_t peak_growth(F &&work) {
  const std::uint64_t before = status_kb("VmRSS:");
  work();
  const std::uint64_t peak = status_kb("VmHWM:");
  return (peak > before ? peak - before : 0) * 1024;
}

constexpr std::uint64_t decoded_bytes = std::uint64_t{big_side} * big_side * 4;

} // namespace

TEST(ReducedDecodeMemory, APictureOfAHundredMegapixelsIsReducedAsItIsRead) {
  temp_dir dir;
  write_big_grey_png(dir / "huge.png", big_side, big_side);
  write_big_bmp(dir / "huge.bmp", big_side, big_side);
  for (const char *name : {"huge.png", "huge.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    auto file = open_regular_file(path);
    ASSERT_TRUE(file) << file.error;
    if (!reset_peak())
      GTEST_SKIP() << "the kernel does not reset this process's peak memory";
    result<media::rgba_image> reduced = fail("not run");
    const std::uint64_t growth =
        peak_growth([&] { reduced = media::decode_picture_within(path, file.file, 256); });
    ASSERT_TRUE(reduced) << reduced.error();
    EXPECT_EQ(reduced.value().width, 256u);
    EXPECT_EQ(reduced.value().height, 256u);
    // A row, the reduction's sums and the decoder's buffers; the picture decoded is 419 MB.
    EXPECT_LT(growth, decoded_bytes / 40) << growth << " bytes";
  }
}

TEST(ThumbnailMakings, ManyRequestsForAHundredMegapixelPictureMakeAtMostOnePerCoreAtOnce) {
  temp_dir dir;
  write_big_grey_png(dir / "huge.png", big_side, big_side);
  const std::string path = (dir / "huge.png").string();
  concurrency_limit &makings = thumbnail_makings();
  const std::size_t requests = makings.capacity() + 2;
  std::vector<grid_picture> answers(requests);
  if (!reset_peak())
    GTEST_SKIP() << "the kernel does not reset this process's peak memory";
  const std::uint64_t growth = peak_growth([&] {
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < requests; ++i)
      readers.emplace_back([&, i] { answers[i] = open_grid_picture(path, std::nullopt); });
    for (auto &reader : readers)
      reader.join();
  });
  for (auto &answer : answers) {
    EXPECT_TRUE(answer.made);
    auto thumbnail = media::decode_png(answer.thumbnail);
    ASSERT_TRUE(thumbnail) << thumbnail.error();
    EXPECT_EQ(thumbnail.value().width, media::thumbnail_side);
  }
  EXPECT_GE(makings.most_at_once(), 1u);
  EXPECT_LE(makings.most_at_once(), makings.capacity());
  // Each making holds about a row, whatever the picture; one picture decoded is 419 MB.
  EXPECT_LT(growth, decoded_bytes / 4) << growth << " bytes for " << requests << " makings";
}

TEST(ReducedDecodeMemory, TheDuplicatesSearchDecodesHugePicturesReducedToo) {
  temp_dir dir;
  write_big_grey_png(dir / "huge.png", big_side, big_side);
  write_big_bmp(dir / "huge.bmp", big_side, big_side);
  // Two pictures to decode at once: the search's hashes, then the miniatures of the close pair.
  duplicates_options options;
  options.threads = 2;
  if (!reset_peak())
    GTEST_SKIP() << "the kernel does not reset this process's peak memory";
  result<duplicates_found> found = fail("not run");
  const std::uint64_t growth =
      peak_growth([&] { found = find_duplicates(dir.path().string(), options); });
  ASSERT_TRUE(found) << found.error();
  EXPECT_LT(growth, decoded_bytes / 40) << growth << " bytes";
}

TEST(AnimationMemory, TheLargestCanvasAllowedIsMadeIntoAGifWithinAStillPicturesMemory) {
  // a third of the pixel rule: the largest canvas an animation may have
  const int side = 6'600;
  const std::string webp = sparse_animated_webp(side, side, 1);
  if (!reset_peak())
    GTEST_SKIP() << "the kernel does not reset this process's peak memory";
  result<std::string> gif = fail("not run");
  const std::uint64_t growth = peak_growth([&] { gif = media::animated_webp_to_gif(webp); });
  ASSERT_TRUE(gif) << gif.error();
  // What a still picture at the pixel rule takes decoded.
  EXPECT_LT(growth, media::max_pixels * 4) << growth << " bytes";
}
