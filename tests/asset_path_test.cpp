/*
 * Checks how the path of an asset URL becomes a file path, and how a content type follows from the
 * extension; both tests walk a table and name the failing row by a trace.
 */
#include "web/asset_path.hpp"

#include "asset_path_cases.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(AssetPath, DecodesTheFilePathFromTheUrlPath) {
  // The table is this host's: which paths are absolute and which characters separate differ.
  for (const auto &c : meme::testing_support::asset_path_cases) {
    SCOPED_TRACE(c.url_path);
    auto file = meme::asset_file_path(c.url_path);
    // Stops here when only one side has a value, so both dereferences below have one to read.
    ASSERT_EQ(file.has_value(), c.file.has_value());
    if (file) {
      EXPECT_EQ(*file, *c.file);
    }
  }
}

TEST(AssetPath, ContentTypeByExtension) {
  // Case is ignored and the last dot of the last segment decides: archive.png.zip counts as zip,
  // .png is a name without extension, and the dot in /m.png/noext belongs to a folder.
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
