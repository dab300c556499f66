#include "web/stored_pages.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

using meme::stored_page;

// "<!doctype html><title>糯糯</title>" compressed by `brotli -q 11`.
constexpr std::array<unsigned char, 29> small_page{
    0xa1, 0x18, 0x01, 0xc0, 0x6f, 0xa4, 0x0e, 0x6b, 0x5c, 0xba, 0x53, 0x9e, 0xf3, 0xbc, 0xd4,
    0xeb, 0x6c, 0x16, 0xc2, 0x8b, 0x30, 0xf9, 0x00, 0x06, 0x2a, 0x5c, 0x8e, 0x74, 0x00};
constexpr std::string_view small_page_text = "<!doctype html><title>糯糯</title>";

const std::array<stored_page, 6> site{{
    {"/index.html", small_page, small_page_text.size()},
    {"/assets/index-XYJCqbK4.js", {}, 0},
    {"/assets/index-BBDyGDc4.css", {}, 0},
    {"/about.html", {}, 0},
    {"/docs/index.html", {}, 0},
    {"/图标 猫.svg", {}, 0},
}};

TEST(StoredPages, RequestPathsFindTheirPageOrFallBackToTheStartPage) {
  struct lookup_case {
    std::string_view request, served;
  };
  constexpr lookup_case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-XYJCqbK4.js", "/assets/index-XYJCqbK4.js"},
      {"/assets/index-BBDyGDc4.css/", "/assets/index-BBDyGDc4.css"},
      {"/%61ssets/index-XYJCqbK4.js", "/assets/index-XYJCqbK4.js"},
      {"/%E5%9B%BE%E6%A0%87%20%E7%8C%AB.svg", "/图标 猫.svg"},
      // client-side routes, reloaded directly
      {"/tags", "/index.html"},
      {"/gallery/", "/index.html"},
      {"/tagging", "/index.html"},
      // a script that is not stored still gets the start page
      {"/assets/index-00000000.js", "/index.html"},
      {"/ASSETS/index-XYJCqbK4.js", "/index.html"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      // only one trailing slash is dropped
      {"/docs//", "/index.html"},
      {"/..%2Fetc%2Fpasswd", "/index.html"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.request);
    const auto *page = meme::find_stored_page(site, c.request);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->path, c.served);
  }
}

TEST(StoredPages, NoStartPageMeansNoAnswerForAnUnknownPath) {
  const std::array<stored_page, 1> only_script{{{"/app.js", {}, 0}}};
  EXPECT_EQ(meme::find_stored_page(only_script, "/tags"), nullptr);
  EXPECT_EQ(meme::find_stored_page(only_script, "/"), nullptr);
  EXPECT_NE(meme::find_stored_page(only_script, "/app.js"), nullptr);
}

TEST(StoredPages, PercentDecoding) {
  constexpr std::pair<std::string_view, std::string_view> cases[] = {
      {"plain/path", "plain/path"}, {"%41%62", "Ab"}, {"%e7%8c%ab%E7%8C%AB", "猫猫"},
      {"a%2Fb%5Cc", "a/b\\c"},      {"100%", "100%"}, {"%4", "%4"},
      {"%zz%2", "%zz%2"},           {"%%41", "%A"},   {"%2541", "%41"},
  };
  for (const auto &[encoded, decoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(meme::percent_decode(encoded), decoded);
  }
}

TEST(StoredPages, ContentTypeByFileName) {
  constexpr std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-XYJCqbK4.js", "text/javascript; charset=utf-8"},
      {"/assets/index-BBDyGDc4.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/favicon.ico", "image/x-icon"},
      {"/assets/logo.PNG", "image/png"},
      {"/assets/font.woff2", "font/woff2"},
      {"/manifest.json", "application/json"},
      {"/assets.d/LICENSE", "application/octet-stream"},
      {"/data.bin", "application/octet-stream"},
  };
  for (const auto &[path, type] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(meme::page_content_type(path), type);
  }
}

TEST(StoredPages, DecompressesAndRejectsDamagedData) {
  auto page = meme::decompress_page(site[0]);
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page.value(), small_page_text);

  const stored_page truncated{"/index.html", std::span(small_page).first(20),
                              small_page_text.size()};
  const stored_page wrong_size{"/index.html", small_page, small_page_text.size() + 1};
  const stored_page too_small{"/index.html", small_page, small_page_text.size() - 1};
  for (const auto &damaged : {truncated, wrong_size, too_small}) {
    auto r = meme::decompress_page(damaged);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, "Stored page /index.html is damaged");
  }
}

} // namespace
