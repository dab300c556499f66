// The clipboard forms that chat programs and word processors read: an opaque bitmap, a file URL
// and the Windows "HTML Format".
#include "core/path_style.hpp"
#include "media/clipboard_encodings.hpp"
#include "picture_files.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

using namespace meme;
using namespace meme::testing_support;

namespace {

// Reads four bytes with the lowest first: 28 00 00 00 in hex gives 40. The cast to unsigned char
// keeps bytes from 0x80 up from turning negative and setting the higher bits. at + 3 must lie
// within the string.
std::uint32_t u32_at(const std::string &bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

std::uint16_t u16_at(const std::string &bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

} // namespace

TEST(DibOverWhite, TransparentPixelsBecomeWhiteAndOpaqueOnesKeepTheirColour) {
  // sample_rgba: red, green, blue; then (10,20,30) at alpha 128, a fully transparent
  // (200,100,50) and opaque white.
  const std::string dib = media::encode_dib_over_white(sample_rgba());
  ASSERT_EQ(dib.size(), 40u + 2 * 12); // 3 pixels of 3 bytes, padded to 12
  EXPECT_EQ(u32_at(dib, 0), 40u);      // BITMAPINFOHEADER
  EXPECT_EQ(u32_at(dib, 4), 3u);
  EXPECT_EQ(u32_at(dib, 8), 2u); // positive: rows from the bottom
  EXPECT_EQ(u16_at(dib, 12), 1u);
  EXPECT_EQ(u16_at(dib, 14), 24u);
  EXPECT_EQ(u32_at(dib, 16), 0u); // BI_RGB
  // The size of the pixel data alone: two rows of 12 bytes.
  EXPECT_EQ(u32_at(dib, 20), 24u);

  // Blue, green, red per pixel; the bottom row first; three bytes of padding per row.
  const unsigned char rows[2][12] = {
      {142, 137, 132, 255, 255, 255, 255, 255, 255, 0, 0, 0},
      {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
  };
  for (std::size_t y = 0; y < 2; ++y)
    for (std::size_t i = 0; i < 12; ++i) {
      SCOPED_TRACE(testing::Message() << "row " << y << " byte " << i);
      EXPECT_EQ(static_cast<unsigned char>(dib[40 + y * 12 + i]), rows[y][i]);
    }
}

TEST(FileUrl, EveryByteButUnreservedOnesIsPercentEncoded) {
  struct url_case {
    const char *path, *url;
  };
  // A backslash is an ordinary character in a POSIX name and becomes %5C, whereas the Windows rows
  // expect it to turn into a slash. Text is encoded byte by byte in UTF-8, so one Chinese
  // character gives three escapes.
  const url_case posix_cases[] = {
      {"/home/u/我的 表情包/it's 100% #1.png",
       "file:///home/u/%E6%88%91%E7%9A%84%20%E8%A1%A8%E6%83%85%E5%8C%85/"
       "it%27s%20100%25%20%231.png"},
      {"/tmp/a\\b&<c>.gif", "file:///tmp/a%5Cb%26%3Cc%3E.gif"},
      {"/x~y-z_1.PNG", "file:///x~y-z_1.PNG"},
  };
  const url_case windows_cases[] = {
      {"C:\\Users\\u\\开心 1.png", "file:///C:/Users/u/%E5%BC%80%E5%BF%83%201.png"},
      {"D:/pics/a&b.gif", "file:///D:/pics/a%26b.gif"},
      {"\\\\server\\share\\x y.png", "file://server/share/x%20y.png"},
  };
  // Both tables need the same number of rows: the length is part of the span's type, and the two
  // branches must have one type.
  for (const auto &c : path_separator == '/' ? std::span(posix_cases) : std::span(windows_cases)) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(media::file_url(c.path), c.url);
  }
}

TEST(PictureHtml, AnImgOfTheFileUrlThatNoNameCanBreakOutOf) {
  const std::string path = path_separator == '/' ? "/t/\"><script>.png" : "C:\\t\\\"><script>.png";
  const std::string html = media::picture_html(path);
  EXPECT_EQ(html, "<img src=\"" + media::file_url(path) + "\">");
  EXPECT_EQ(html.find_first_of("<>\"", 1), html.find('"')); // the quote that opens the value
  // The search skips the tag's own "<" at 0, so a "<script>" taken over unescaped from the name
  // would be found here.
  EXPECT_EQ(html.find("<", 1), std::string::npos);
}

TEST(CfHtml, TheHeaderGivesTheByteOffsetsOfTheDocumentAndTheFragment) {
  // The offsets must count bytes, not characters: the second fragment has 11 characters but 18
  // bytes. With the empty one, start and end coincide.
  for (const std::string fragment : {"<img src=\"file:///C:/a.png\">", "<b>开心 😀</b>", ""}) {
    SCOPED_TRACE(fragment);
    const std::string html = media::cf_html(fragment);
    EXPECT_EQ(html.rfind("Version:0.9\r\n", 0), 0u);
    // Finds a label at the start of a line and reads the ten characters after its colon as a
    // decimal number. The 3 covers "\r\n" and the colon, so for "StartHTML" the digits begin 12
    // bytes after the match.
    const auto number = [&](const std::string &label) -> std::size_t {
      const std::size_t at = html.find("\r\n" + label + ":");
      EXPECT_NE(at, std::string::npos) << label;
      return at == std::string::npos ? 0 : std::stoul(html.substr(at + label.size() + 3, 10));
    };
    const std::size_t start_html = number("StartHTML"), end_html = number("EndHTML");
    const std::size_t start = number("StartFragment"), end = number("EndFragment");
    EXPECT_EQ(html.compare(start_html, 6, "<html>"), 0);
    EXPECT_EQ(end_html, html.size());
    EXPECT_EQ(html.substr(start, end - start), fragment);
    // The markers lie just outside the fragment: 20 and 18 are their lengths, so the offsets must
    // exclude them exactly.
    EXPECT_EQ(html.substr(start - 20, 20), "<!--StartFragment-->");
    EXPECT_EQ(html.substr(end, 18), "<!--EndFragment-->");
    EXPECT_EQ(html.substr(html.size() - 14), "</body></html>");
  }
}
