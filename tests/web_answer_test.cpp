// The answers of the page's requests as both hosts make them, from the URL to the status, the
// type and the headers: the stored pages, local pictures, the grid's thumbnails, refusals.

#include "web/web_answer.hpp"

#include "core/native_path.hpp"
#include "media/clipboard_encodings.hpp"
#include "picture_files.hpp"
#include "sparse_file.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

// Brotli-compressed with the brotli tool, as the build embeds the page.
constexpr std::array<unsigned char, 21> index_html{0x1f, 0x22, 0x00, 0xf8, 0xa5, 0x5e, 0x78,
                                                   0x7a, 0x90, 0x42, 0x28, 0x11, 0x46, 0x37,
                                                   0x80, 0x81, 0x0a, 0x41, 0x38, 0x8d, 0x0b};
constexpr std::array<unsigned char, 25> app_js{0x0f, 0x0a, 0x80, 0x63, 0x6f, 0x6e, 0x73, 0x6f, 0x6c,
                                               0x65, 0x2e, 0x6c, 0x6f, 0x67, 0x28, 0x27, 0xe8, 0xa1,
                                               0xa8, 0xe6, 0x83, 0x85, 0x27, 0x29, 0x03};
constexpr std::array<unsigned char, 19> style_css{0x0f, 0x07, 0x80, 0x62, 0x6f, 0x64, 0x79,
                                                  0x7b, 0x63, 0x6f, 0x6c, 0x6f, 0x72, 0x3a,
                                                  0x72, 0x65, 0x64, 0x7d, 0x03};
// These texts are the expected bodies, and their sizes fill the last field of the table, so they
// must change together with the compressed arrays. The size is in UTF-8 bytes: app_text has 21,
// three for each of its two Chinese characters.
constexpr std::string_view index_text = "<!doctype html><title>start</title>";
constexpr std::string_view app_text = "console.log('表情')";
constexpr std::string_view style_text = "body{color:red}";

// The start page has to stay first: one test takes the table from its second entry on to get a
// program without it.
const stored_page pages[] = {
    {"/index.html", index_html, index_text.size()},
    {"/assets/app-1a2b.js", app_js, app_text.size()},
    {"/assets/style-3c4d.css", style_css, style_text.size()},
};

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

// The two origins of each host: the page's and the local pictures'.
struct host_origins {
  std::string_view page, asset;
};
constexpr host_origins hosts[] = {
    {"app://localhost", "asset://localhost"},           // WebKitGTK
    {"http://app.localhost", "http://asset.localhost"}, // WebView2
};

// encodeURIComponent of the page, on UTF-8.
std::string encode_uri_component(std::string_view utf8) {
  constexpr std::string_view kept = "-_.!~*'()";
  std::string out;
  // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 127 as well: 猫
  // is E7 8C AB and becomes "%E7%8C%AB". A "/" is not among the kept characters, so a whole path
  // turns into a single URL segment.
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      constexpr char hex[] = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A photo-like picture: smooth gradients.
rgba_image photo(std::uint32_t width, std::uint32_t height) {
  rgba_image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t *p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = 90;
      p[3] = 255;
    }
  return image;
}

// A GIF header that claims 1200 x 1200 pixels; the grid never decodes a GIF.
std::string big_gif() {
  std::string gif = tiny_gif();
  // Width and height are stored low byte first: 1200 is 0x04b0, so 0xb0 and then 0x04.
  gif[6] = gif[8] = static_cast<char>(1200 & 0xff);
  gif[7] = gif[9] = static_cast<char>(1200 >> 8);
  return gif;
}

// Takes a URL through the steps of a host without a web view: match the origin, read the request,
// make the answer. Tests put their files in `dir` and ask for them with asset_url.
class WebAnswer : public ::testing::Test {
protected:
  // The answer a host gives `url`, the picture read on the spot; nullopt when the URL is on
  // neither of its origins.
  std::optional<web_answer> answer(const host_origins &host, const std::string &url) {
    if (auto path = url_path_on(url, host.page))
      return stored_page_answer(table, *path);
    auto path = url_path_on(url, host.asset);
    if (!path)
      return std::nullopt;
    // A bad path on the right origin is refused with an answer; nullopt is kept for URLs of other
    // origins.
    auto asked = read_asset_request(*path, url);
    if (!asked)
      return refused_asset_answer();
    // The cache lies in the test's own folder, so a test starts without thumbnails and leaves
    // none.
    return asset_answer(*asked, dir / "thumbnails");
  }

  // The body, read from the open file when it streams one.
  static std::string body(web_answer &answer) {
    // An answer has its bytes either in `body` or in an open file, so tests that may get a
    // picture's own bytes read them through this helper.
    if (!answer.file.is_open())
      return answer.body;
    auto bytes = answer.file.read_all();
    // A failed read is recorded here and then gives an empty string, so value() is not called on
    // an error.
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? std::move(bytes).value() : std::string();
  }

  // The URL the page makes for a file of the folder (localFileUrl).
  std::string asset_url(const host_origins &host, std::string_view name) const {
    return std::string(host.asset) + "/" + encode_uri_component(path_to_utf8(dir / name));
  }

  // A member, so that a test can put in another table before it asks. The span copies nothing;
  // `pages` lives as long as the program.
  std::span<const stored_page> table = pages;
  temp_dir dir;
};

TEST_F(WebAnswer, StoredPagesFollowTheFallbackRules) {
  struct page_case {
    std::string_view path, body, type;
  };
  // An exact stored path gets its own file. The other paths here, even that of a missing script,
  // get the start page with status 200 and the HTML type. Query and fragment play no part in the
  // lookup.
  constexpr page_case cases[] = {
      {"/", index_text, "text/html; charset=utf-8"},
      {"/index.html", index_text, "text/html; charset=utf-8"},
      {"/tags", index_text, "text/html; charset=utf-8"},
      {"/gallery/", index_text, "text/html; charset=utf-8"},
      {"/assets/app-1a2b.js", app_text, "text/javascript; charset=utf-8"},
      {"/assets/app-1a2b.js?v=2#top", app_text, "text/javascript; charset=utf-8"},
      {"/assets/style-3c4d.css", style_text, "text/css; charset=utf-8"},
      {"/assets/missing-0000.js", index_text, "text/html; charset=utf-8"},
  };
  for (const auto &host : hosts)
    for (const auto &c : cases) {
      const std::string url = std::string(host.page) + std::string(c.path);
      SCOPED_TRACE(url);
      auto got = answer(host, url);
      ASSERT_TRUE(got);
      EXPECT_EQ(got->status, 200);
      EXPECT_EQ(status_reason(got->status), "OK");
      // The table holds compressed bytes, so this also checks that the answer was unpacked.
      EXPECT_EQ(got->body, c.body);
      EXPECT_EQ(got->content_type, c.type);
      // Same origin as the page: no access header.
      const auto headers = answer_headers(*got, host.page);
      ASSERT_EQ(headers.size(), 1u);
      EXPECT_EQ(headers[0].name, "Content-Type");
      EXPECT_EQ(headers[0].value, c.type);
    }
}

TEST_F(WebAnswer, AProgramWithoutAStartPageAnswers404) {
  // Only the script and the style sheet remain, so the fallback for "/tags" finds no start page.
  table = std::span<const stored_page>(pages + 1, 2);
  for (const auto &host : hosts) {
    auto got = answer(host, std::string(host.page) + "/tags");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 404);
    EXPECT_EQ(got->content_type, plain_text);
  }
}

TEST_F(WebAnswer, RequestsOfOtherOriginsAreNotAnswered) {
  // The second and third begin with the text of a real origin but go on with more host name, and
  // the last has no slash after the host. A plain prefix test would let them through.
  for (const char *url : {"https://example.com/", "http://app.localhost.example.com/x",
                          "asset://localhost.example.com/x", "app://localhost"})
    for (const auto &host : hosts) {
      SCOPED_TRACE(url);
      EXPECT_FALSE(answer(host, url));
    }
}

TEST_F(WebAnswer, LocalFilesAnswerWithTheirStatusTypeAndAccessForThePageOrigin) {
  write_file(dir / "猫.png", "\x89PNG fake");
  // "%" and "#" have meanings of their own in a URL, so this name arrives whole only if it is
  // escaped and decoded correctly. Its upper-case extension must still give image/gif.
  write_file(dir / "50%#.GIF", "GIF89a");
  write_file(dir / "noext", "bytes");
  write_file(dir / "empty.png", "");
  write_file(dir / "t.jpg", "a note, not a picture\n");
  fs::create_directory(dir / "子 文件夹");
  fs::create_directory(dir / "d.png");
  // A sparse file has the size without filling the disk, so the 413 can be tested cheaply.
  ASSERT_TRUE(make_sparse_file(dir / "huge.png", std::uint64_t{1} << 40)); // a terabyte
  struct file_case {
    std::string_view name;
    int status;
    std::string_view type, body;
  };
  // The type follows the extension and not the content: "t.jpg" holds plain text and is still
  // image/jpeg. A folder gets 403 even when it is named like a picture, and a missing file 404.
  constexpr file_case cases[] = {
      {"猫.png", 200, "image/png", "\x89PNG fake"},
      {"50%#.GIF", 200, "image/gif", "GIF89a"},
      {"noext", 200, "application/octet-stream", "bytes"},
      {"empty.png", 200, "image/png", ""},
      {"t.jpg", 200, "image/jpeg", "a note, not a picture\n"},
      {"狗.png", 404, plain_text, "Not found"}, // deleted after the scan listed it
      {"子 文件夹", 403, plain_text, "Forbidden"},
      {"d.png", 403, plain_text, "Forbidden"},
      {"huge.png", 413, plain_text, "Too large"},
  };
  for (const auto &host : hosts)
    for (const auto &c : cases)
      // as the preview and as the grid ask, also for a picture written since ("v")
      for (const char *query : {"", "?thumb", "?v=3", "?thumb&v=3"}) {
        // Nine names, four queries and two hosts make 72 requests. "?thumb" changes no result,
        // because the files served here hold no decodable big picture and come as they are.
        const std::string url = asset_url(host, c.name) + query;
        SCOPED_TRACE(url);
        auto got = answer(host, url);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, c.status);
        EXPECT_EQ(got->content_type, c.type);
        EXPECT_EQ(body(*got), c.body);
        const auto headers = answer_headers(*got, host.page);
        ASSERT_EQ(headers.size(), 2u);
        EXPECT_EQ(headers[0].name, "Content-Type");
        EXPECT_EQ(headers[0].value, c.type);
        // Refusals carry this header too, and its value is the page origin of the host that asked,
        // not a wildcard.
        EXPECT_EQ(headers[1].name, "Access-Control-Allow-Origin");
        EXPECT_EQ(headers[1].value, host.page);
      }
}

TEST_F(WebAnswer, TheGridGetsAThumbnailOfABigPhotoAndThePreviewThePhoto) {
  const std::string jpeg = jpeg_rgb(photo(1200, 900));
  write_file(dir / "照片.jpg", jpeg);
  write_file(dir / "跳舞.gif", big_gif()); // never thumbnailed
  for (const auto &host : hosts) {
    SCOPED_TRACE(host.asset);
    auto got = answer(host, asset_url(host, "照片.jpg") + "?thumb");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->content_type, "image/png");
    EXPECT_TRUE(got->cross_origin);
    auto thumbnail = media::decode_png(got->body);
    ASSERT_TRUE(thumbnail) << thumbnail.error();
    // 1200 x 900 scaled to a longer side of 256: 900 * 256 / 1200 = 192.
    EXPECT_EQ(thumbnail.value().width, 256u);
    EXPECT_EQ(thumbnail.value().height, 192u);

    got = answer(host, asset_url(host, "照片.jpg"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->content_type, "image/jpeg");
    EXPECT_EQ(body(*got), jpeg);

    // The header claims 1200 pixels a side, so it is the format and not the size that keeps this
    // one from being thumbnailed.
    got = answer(host, asset_url(host, "跳舞.gif") + "?thumb");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->content_type, "image/gif");
    EXPECT_EQ(body(*got), big_gif());
  }
}

TEST_F(WebAnswer, TheGridsThumbnailIsMadeOnceThenTakenFromTheCache) {
  write_file(dir / "照片.jpg", jpeg_rgb(photo(1200, 900)));
  // The `true` asks for the grid's thumbnail, as "?thumb" does in a URL. Both calls below must
  // name the same cache folder, or the second would have nothing to find.
  const asset_request grid{path_to_utf8(dir / "照片.jpg"), true};
  auto made = asset_answer(grid, dir / "thumbnails");
  EXPECT_TRUE(made.made_thumbnail);
  auto kept = asset_answer(grid, dir / "thumbnails");
  EXPECT_FALSE(kept.made_thumbnail);
  EXPECT_EQ(kept.body, made.body);
}

TEST_F(WebAnswer, PathsThatMustNotBeServedAreRefused) {
  write_file(dir / "猫.png", "\x89PNG fake");
  const std::string in_folder = encode_uri_component(path_to_utf8(dir.path()));
  const std::string leaf = encode_uri_component(path_to_utf8(dir.path().filename()));
  // The first path climbs out of the folder and back to 猫.png, which exists, and the one with the
  // NUL starts with that file's full path. Their 403 therefore comes from the form of the path; a
  // file merely missing would give 404.
  const std::string refused[] = {
      // a ".." component
      in_folder + "%2F..%2F" + leaf + "%2F%E7%8C%AB.png",
      "..%2Fx.png",
      // a NUL byte cuts the name the system would see
      in_folder + "%2F%E7%8C%AB.png%00.txt",
      // no file name
      in_folder + "%2F",
      "",
      // the device namespace
      "%2F%2F.%2Fpipe%2Fx",
  };
  for (const auto &host : hosts)
    for (const auto &encoded : refused) {
      const std::string url = std::string(host.asset) + "/" + encoded;
      SCOPED_TRACE(url);
      auto got = answer(host, url);
      ASSERT_TRUE(got);
      EXPECT_EQ(got->status, 403);
      EXPECT_EQ(status_reason(got->status), "Forbidden");
      EXPECT_EQ(got->content_type, plain_text);
      EXPECT_TRUE(got->cross_origin);
    }
}

TEST(WebAnswerFailure, AFailedAnswerIs500WithItsOriginsAccess) {
  for (const bool cross_origin : {false, true}) {
    const auto failed = failed_answer(cross_origin);
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(status_reason(failed.status), "Internal Server Error");
    // Content-Type is there in both cases; the second header is the access header, needed only
    // when the failed request was for the asset origin.
    EXPECT_EQ(answer_headers(failed, "app://localhost").size(), cross_origin ? 2u : 1u);
  }
}

} // namespace
