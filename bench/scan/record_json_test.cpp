#include "record_json.hpp"

#include "bridge/json_replies.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

// What the command table answers for the same records: the fast writer must agree.
std::string reference_json(const std::vector<meme_file> &files) {
  return text_of(files);
}

TEST(RecordJson, WritesCompactObjectsInKeyOrder) {
  const std::vector<meme_file> files = {
      {"cat.png", "/m/cat.png", false, {}},
      {"a_taged_开心_难过.gif", "/m/a_taged_开心_难过.gif", true, {"开心", "难过"}},
  };
  EXPECT_EQ(meme_files_json(files),
            R"([{"name":"cat.png","path":"/m/cat.png","is_tagged":false,"tags":[]},)"
            R"({"name":"a_taged_开心_难过.gif","path":"/m/a_taged_开心_难过.gif",)"
            R"("is_tagged":true,"tags":["开心","难过"]}])");
  EXPECT_EQ(meme_files_json({}), "[]");
}

TEST(RecordJson, EscapesLikeTheStandardWriter) {
  std::string every_control;
  for (char c = 1; c < 0x20; ++c)
    every_control.push_back(c);
  const std::string texts[] = {
      "",
      "plain",
      "quote\"",
      "back\\slash",
      "a\\\"b",
      every_control,
      std::string("nul\0x", 5),
      "\x7f del",
      "😀 emoji",
      "/\\ slashes",
      "tab\tnew\nline\r",
  };
  std::vector<meme_file> files;
  for (const auto &t : texts)
    files.push_back({t, "/dir/" + t, !t.empty(), {t, t + t}});
  EXPECT_EQ(meme_files_json(files), reference_json(files));

  // Every length around the eight-byte steps, with an escape at every place or none.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t len = 0; len <= letters.size(); ++len) {
    for (std::size_t at = 0; at <= len; ++at) {
      for (const char *esc : {"\"", "\n", "\x01", ""}) {
        std::string t = letters.substr(0, len);
        t.insert(at, esc);
        const std::vector<meme_file> one = {{t, t, false, {t}}};
        ASSERT_EQ(meme_files_json(one), reference_json(one)) << t;
      }
    }
  }
}

TEST(ScanFolderJson, WritesWhatTheRecordsWouldGive) {
  temp_dir dir;
  // Quotes, backslashes and control characters are ordinary in file names here.
  const fs::path folder = dir / "a \"quoted\" \\ folder";
  fs::create_directory(folder);
  for (const char *name :
       {"cat.png", "quote\".png", "new\nline_taged_x\ty.GIF", "back\\slash_taged_a__b_.jpeg",
        "猫_taged_开心_难过.webp", "notaged.bmp", "long_name_that_needs_several_chunks_taged_x.jpg",
        "😀_taged_👍🏽_表情.PNG", "x_taged_.png", "_taged__a_.Jpg", "é\x7f_taged_ü.png",
        "notes.txt", "bad\xff.png"})
    write_file(folder / name, "x");
  fs::create_directory(folder / "sub.png");
  fs::create_symlink("cat.png", folder / "link.png");
  fs::create_symlink("gone.png", folder / "broken.png");

  for (const std::string &path : {folder.string(), folder.string() + "/"}) {
    SCOPED_TRACE(path);
    auto records = scan_folder(path);
    auto direct = scan_folder_json(path);
    ASSERT_TRUE(records) << records.error();
    ASSERT_TRUE(direct) << direct.error();
    EXPECT_EQ(records.value().size(), 12u);
    EXPECT_EQ(direct.value(), reference_json(records.value()));
  }

  fs::create_directory(dir / "empty");
  EXPECT_EQ(scan_folder_json((dir / "empty").string()).value(), "[]");
  EXPECT_EQ(scan_folder_json((dir / "missing").string()).error().message, "Folder does not exist");
  EXPECT_EQ(scan_folder_json((folder / "cat.png").string()).error().message,
            "Failed to read folder: Not a directory (os error 20)");
}

TEST(ScanFolderJson, GrowsPastItsFirstBuffer) {
  temp_dir dir;
  for (int i = 0; i < 1500; ++i)
    write_file(dir / ("picture_number_" + std::to_string(i) + "_taged_some_tags.png"), "");
  // Names that grow sixfold when escaped, beyond what the folder's size lets one expect.
  const std::string controls(120, '\x01');
  for (int i = 0; i < 600; ++i)
    write_file(dir / (controls + std::to_string(i) + "_taged_" + controls + ".gif"), "");
  auto records = scan_folder(dir.str());
  auto direct = scan_folder_json(dir.str());
  ASSERT_TRUE(direct) << direct.error();
  EXPECT_GT(direct.value().size(), 64u * 1024);
  EXPECT_EQ(direct.value(), reference_json(records.value()));
}

} // namespace
