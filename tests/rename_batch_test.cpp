#include "commands/rename_batch.hpp"

#include "core/file_io.hpp"
#include "core/native_path.hpp"
#include "core/os_error.hpp"
#include "core/path_style.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::names_in;
using meme::testing_support::read_file;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

// A folder of pictures named in UTF-8, each holding its own name.
struct picture_folder {
  temp_dir dir;
  explicit picture_folder(std::initializer_list<std::string_view> names) {
    for (auto name : names)
      write_file(dir.path() / path_from_utf8(name), name);
  }
  [[nodiscard]] std::string at(std::string_view name) const {
    return dir.str() + path_separator + std::string(name);
  }
};

} // namespace

TEST(RenameBatch, EachPictureGetsItsOwnOutcomeAndAFailureStopsNoOther) {
  picture_folder folder{"a.png", "b_taged_x.png", "c.png", "c_taged_y.png", "d.png"};
  const std::vector<rename_request> requests = {
      {folder.at("a.png"), {"funny"}},
      {folder.at("gone.png"), {"x"}},
      {folder.at("c.png"), {"y"}}, // c_taged_y.png is taken: never replaced
      {folder.at("b_taged_x.png"), {"x/y"}},
      {folder.at("b_taged_x.png"), {}},
      {folder.at("d.png"), {std::string(300, 'a')}},
      {folder.at("a_taged_funny.png"), {"cute"}}, // in order: the first one's new name
  };
  struct expected {
    std::string path;  // the new path, when it succeeds
    std::string error; // the start of its error text otherwise
  };
  const expected outcomes[] = {
      {folder.at("a_taged_funny.png"), ""}, {"", "File does not exist"},
      {"", "Failed to rename file: "},      {"", "Invalid filename"},
      {folder.at("b_taged_.png"), ""},      {"", "File name too long: "},
      {folder.at("a_taged_cute.png"), ""},
  };

  const auto answered = rename_batch(requests);
  ASSERT_EQ(answered.size(), std::size(outcomes));
  for (std::size_t i = 0; i < answered.size(); ++i) {
    SCOPED_TRACE(requests[i].file_path);
    if (outcomes[i].error.empty()) {
      ASSERT_TRUE(answered[i]) << answered[i].error().message;
      EXPECT_EQ(answered[i].value(), outcomes[i].path);
    } else {
      ASSERT_FALSE(answered[i]);
      EXPECT_EQ(answered[i].error().message.substr(0, outcomes[i].error.size()), outcomes[i].error);
    }
  }
  EXPECT_TRUE(is_already_exists(answered[2].error().code));
  EXPECT_EQ(names_in(folder.dir.path()),
            (std::set<std::string>{"a_taged_cute.png", "b_taged_.png", "c.png", "c_taged_y.png",
                                   "d.png"}));
  // The refused rename left both pictures as they were.
  EXPECT_EQ(read_file(folder.dir / "c.png"), "c.png");
  EXPECT_EQ(read_file(folder.dir / "c_taged_y.png"), "c_taged_y.png");
}

// Merging 猫 into 猫咪: the page sends each carrier's list with the two made one, at the place of
// the first. A picture whose merged name another picture already has keeps its own.
TEST(RenameBatch, AMergeRenamesCarriersOfBothAndNeverReplacesAnotherPicture) {
  picture_folder folder{"p_taged_猫_开心_猫咪.png", "q_taged_开心_猫咪_猫.gif", "r_taged_猫.png",
                        "r_taged_猫咪.png", "s_taged_猫咪.png"};
  const std::vector<rename_request> requests = {
      {folder.at("p_taged_猫_开心_猫咪.png"), {"猫咪", "开心"}},
      {folder.at("q_taged_开心_猫咪_猫.gif"), {"开心", "猫咪"}},
      {folder.at("r_taged_猫.png"), {"猫咪"}},
  };
  const auto answered = rename_batch(requests);
  ASSERT_EQ(answered.size(), 3u);
  ASSERT_TRUE(answered[0]) << answered[0].error().message;
  EXPECT_EQ(answered[0].value(), folder.at("p_taged_猫咪_开心.png"));
  ASSERT_TRUE(answered[1]) << answered[1].error().message;
  EXPECT_EQ(answered[1].value(), folder.at("q_taged_开心_猫咪.gif"));
  ASSERT_FALSE(answered[2]);
  EXPECT_TRUE(is_already_exists(answered[2].error().code)) << answered[2].error().message;
  EXPECT_EQ(names_in(folder.dir.path()),
            (std::set<std::string>{"p_taged_猫咪_开心.png", "q_taged_开心_猫咪.gif",
                                   "r_taged_猫.png", "r_taged_猫咪.png", "s_taged_猫咪.png"}));
  EXPECT_EQ(read_file(folder.dir.path() / path_from_utf8("r_taged_猫咪.png")), "r_taged_猫咪.png");
}

TEST(RenameBatch, EachRenameGoesThroughTheGivenFunction) {
  picture_folder folder{"a.png"};
  std::vector<std::string> seen;
  const auto answered = rename_batch({{folder.at("a.png"), {"x"}}, {folder.at("b.png"), {"y"}}},
                                     [&](const rename_request &request) -> result<std::string> {
                                       seen.push_back(request.file_path);
                                       return fail("refused by the hook");
                                     });
  EXPECT_EQ(seen, (std::vector<std::string>{folder.at("a.png"), folder.at("b.png")}));
  ASSERT_EQ(answered.size(), 2u);
  EXPECT_EQ(answered[1].error().message, "refused by the hook");
  EXPECT_EQ(names_in(folder.dir.path()), std::set<std::string>{"a.png"});
  EXPECT_TRUE(rename_batch({}).empty());
}
