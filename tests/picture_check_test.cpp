/*
 * Cuts and splices two JPEG streams of one image, a plain and a progressive one, and compares
 * whether check_picture keeps each result with the answer expected.
 */
#include "media/picture_check.hpp"
#include "picture_files.hpp"

#include <gtest/gtest.h>

#include <turbojpeg.h>

using namespace meme;
using namespace meme::testing_support;

// A JPEG is kept when its header decodes and its stream is whole to the end marker.
TEST(PictureCheck, JpegStreamsWholeOrNot) {
  rgba_image image{64, 48, std::vector<std::uint8_t>(64 * 48 * 4)};
  // The pattern repeats every 251 bytes while a row takes 256, so neighbouring rows differ.
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
  const std::string jpeg = jpeg_rgb(image);
  const std::string progressive = jpeg_rgb(image, TJFLAG_PROGRESSIVE);
  // FF DA is the JPEG start-of-scan marker; the cuts below are placed before or after it.
  const std::size_t first_scan = jpeg.find("\xff\xda");
  ASSERT_NE(first_scan, std::string::npos);
  // between two scans, where the decoder passes over them
  std::string stray = progressive;
  // The inner search starts 2 bytes past the first marker, so the outer one finds the second scan
  // and the junk lands just before it.
  stray.insert(progressive.find("\xff\xda", progressive.find("\xff\xda") + 2), "junk");
  // FF D9 is the end marker: this stream ends properly yet holds no scan.
  std::string no_scan = jpeg.substr(0, first_scan) + "\xff\xd9";
  struct case_ {
    const char *what;
    std::string bytes;
    bool kept;
  } cases[] = {
      {"whole", jpeg, true},
      {"progressive, many scans", progressive, true},
      {"bytes after its end", jpeg + "trailing", true},
      {"stray bytes between scans", stray, true},
      {"its end marker cut off", jpeg.substr(0, jpeg.size() - 2), false},
      {"cut in its scan", jpeg.substr(0, first_scan + (jpeg.size() - first_scan) / 2), false},
      {"progressive, cut after its first scans", progressive.substr(0, progressive.size() * 2 / 3),
       false},
      {"no scan before its end", no_scan, false},
      {"cut in its header", jpeg.substr(0, first_scan - 10), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(media::check_picture(c.bytes, "jpg").has_value(), c.kept) << c.what;
}
