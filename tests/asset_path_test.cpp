#include "bridge/asset_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(AssetPath, DecodesTheFilePathFromTheUrlPath) {
  struct path_case {
    std::string_view url_path;
    std::optional<std::string_view> file;
  };
  const path_case cases[] = {
      // the whole path encoded after "asset://localhost/", as the page builds it
      {"/%2Fhome%2Fu%2F%E8%A1%A8%E6%83%85%20%25%23%2F%E7%8C%AB.png", "/home/u/表情 %#/猫.png"},
      {"/%2Fa%2Fb%5Cc%3A%3F.png", "/a/b\\c:?.png"},
      {"/%2Fa%2F..b.png", "/a/..b.png"},
      {"/%2Fa%2F...%2Fb.png", "/a/.../b.png"},
      {"/%2Fa%2F.%2Fb.png", "/a/./b.png"},
      // slashes left unencoded
      {"/home/u/%E7%8C%AB.png", "/home/u/猫.png"},
      {"//home/u/a.png", "/home/u/a.png"},
      // refused
      {"/%2Ftmp%2F..%2Fetc%2Fpasswd", std::nullopt},
      {"/%2Ftmp%2F%2E%2E%2Fpic.png", std::nullopt},
      {"/%2F..", std::nullopt},
      {"/..", std::nullopt},
      {"/%2Fa%2F..%2F", std::nullopt},
      {"/%2Fetc%2Fpasswd%00.png", std::nullopt},
      {"/%2Fhome%2F", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url_path);
    auto file = meme::asset_file_path(c.url_path);
    ASSERT_EQ(file.has_value(), c.file.has_value());
    if (file) {
      EXPECT_EQ(*file, *c.file);
    }
  }
}

TEST(AssetPath, ContentTypeByExtension) {
  constexpr std::pair<std::string_view, std::string_view> cases[] = {
      {"/m/cat.png", "image/png"},
      {"/m/CAT.PNG", "image/png"},
      {"/m/a.Jpg", "image/jpeg"},
      {"/m/a.jpeg", "image/jpeg"},
      {"/m/dance.gif", "image/gif"},
      {"/m/a.webp", "image/webp"},
      {"/m/a.bmp", "image/bmp"},
      {"/m/a.svg", "image/svg+xml"},
      {"/m/a_taged_x_y.png", "image/png"},
      {"/m/notes.txt", "application/octet-stream"},
      {"/m/archive.png.zip", "application/octet-stream"},
      {"/m/.png", "application/octet-stream"},
      {"/m.png/noext", "application/octet-stream"},
  };
  for (const auto &[path, type] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(meme::asset_content_type(path), type);
  }
}

} // namespace
