#include "commands/rename_with_tags.hpp"
#include "commands/scan_folder.hpp"

#include "bridge/command_table.hpp"
#include "fake_app_handle.hpp"

#include "core/file_identity.hpp"
#include "core/file_io.hpp"
#include "core/posix/file_io.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::fake_app_handle;
using meme::testing_support::names_in;
using meme::testing_support::read_file;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;
using tags_t = std::vector<std::string>;

namespace {

std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

struct rename_case {
  std::string old_name;
  tags_t tags;
  std::string new_name;
};

TEST(RenameWithTags, RenamesInPlaceAndAnswersTheNewPath) {
  const rename_case cases[] = {
      {"cat.png", {"funny", "cute"}, "cat_taged_funny_cute.png"},
      {"cat_taged_funny_cute.png", {"sad"}, "cat_taged_sad.png"},
      {"cat_taged_funny.png", {}, "cat_taged_.png"},
      {"Cat.Photo.JPG", {"a"}, "Cat.Photo_taged_a.JPG"},
      {"cat_taged_Funny.png", {"funny"}, "cat_taged_funny.png"},
      {"猫.webp", {"开心", "难过"}, "猫_taged_开心_难过.webp"},
      {"cat.png", {"a?b*c"}, "cat_taged_a?b*c.png"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.old_name);
    temp_dir dir;
    write_file(dir / c.old_name, "picture");
    auto renamed = rename_with_tags((dir / c.old_name).string(), c.tags);
    ASSERT_TRUE(renamed) << renamed.error();
    EXPECT_EQ(renamed.value(), dir.str() + "/" + c.new_name);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{c.new_name});
    EXPECT_EQ(read_file(dir / c.new_name), "picture");
  }
}

TEST(RenameWithTags, JoinsTheFolderAsTheCallerWroteIt) {
  temp_dir dir;
  fs::create_directory(dir / "sub");
  write_file(dir / "sub" / "cat.png", "x");
  const std::pair<std::string, std::string> cases[] = {
      {dir.str() + "/sub//cat.png", dir.str() + "/sub/cat_taged_a.png"},
      {dir.str() + "/./sub/cat_taged_a.png", dir.str() + "/./sub/cat_taged_b.png"},
      {dir.str() + "/sub/../sub/cat_taged_b.png", dir.str() + "/sub/../sub/cat_taged_c.png"},
  };
  const char *tags[] = {"a", "b", "c"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    auto renamed = rename_with_tags(cases[i].first, {tags[i]});
    ASSERT_TRUE(renamed) << renamed.error();
    EXPECT_EQ(renamed.value(), cases[i].second);
    EXPECT_TRUE(fs::exists(cases[i].second));
  }
}

TEST(RenameWithTags, RelativePathStaysRelative) {
  temp_dir dir;
  write_file(dir / "cat.png", "x");
  const auto old_cwd = fs::current_path();
  fs::current_path(dir.path());
  auto renamed = rename_with_tags("cat.png", {"a"});
  fs::current_path(old_cwd);
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed.value(), "cat_taged_a.png");
  EXPECT_TRUE(fs::exists(dir / "cat_taged_a.png"));
}

TEST(RenameWithTags, NeverReplacesAnotherFile) {
  temp_dir dir;
  write_file(dir / "dog.png", "plain dog");
  write_file(dir / "dog_taged_cute.png", "cute dog");
  fs::create_directory(dir / "dog_taged_folder.png");

  for (const tags_t &tags : {tags_t{"cute"}, tags_t{"folder"}}) {
    auto renamed = rename_with_tags((dir / "dog.png").string(), tags);
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().message, "Failed to rename file: File exists (os error 17)");
  }
  EXPECT_EQ(read_file(dir / "dog.png"), "plain dog");
  EXPECT_EQ(read_file(dir / "dog_taged_cute.png"), "cute dog");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"dog.png", "dog_taged_cute.png", "dog_taged_folder.png"}));
}

TEST(RenameWithTags, HardLinkUnderTheNewNameIsKept) {
  // Same file, but two names: treating it as a case change must not lose a name.
  temp_dir dir;
  write_file(dir / "dog.png", "dog");
  fs::create_hard_link(dir / "dog.png", dir / "dog_taged_cute.png");
  auto renamed = rename_with_tags((dir / "dog.png").string(), {"cute"});
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().message, "Failed to rename file: File exists (os error 17)");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"dog.png", "dog_taged_cute.png"}));
}

TEST(RenameWithTags, UnchangedNameTouchesNothing) {
  temp_dir dir;
  write_file(dir / "cat_taged_a_b.png", "x");
  const auto before = fs::last_write_time(dir.path());
  auto renamed = rename_with_tags((dir / "cat_taged_a_b.png").string(), {"a", "b"});
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed.value(), dir.str() + "/cat_taged_a_b.png");
  EXPECT_EQ(fs::last_write_time(dir.path()), before);
}

TEST(RenameWithTags, RefusesBadNamesAndMissingFiles) {
  temp_dir dir;
  write_file(dir / "cat.png", "x");
  const std::string cat = (dir / "cat.png").string();
  struct error_case {
    std::string path;
    tags_t tags;
    std::string error;
  };
  const error_case cases[] = {
      {(dir / "gone.png").string(), {"a"}, "File does not exist"},
      {cat + "/", {"a"}, "File does not exist"},
      {cat + std::string("\0x", 2), {"a"}, "File does not exist"},
      {cat, {"a/b"}, "Invalid filename"},
      {cat, {"../escape"}, "Invalid filename"},
      {cat, {"a\\b"}, "Invalid filename"},
      {cat, {"ok", std::string("a\0b", 3)}, "Invalid filename"},
      {"/", {"a"}, "Invalid filename"},
      {dir.str() + "/..", {"a"}, "Invalid filename"},
      {dir.str() + "/.", {"a"}, "Invalid filename"},
      {cat, {std::string(300, 'x')}, "File name too long: 314 bytes, 59 over the limit of 255"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path + " / " + (c.tags.empty() ? "" : c.tags.back()));
    auto renamed = rename_with_tags(c.path, c.tags);
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().message, c.error);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"cat.png"});
  }
}

// Linux counts a name in bytes of UTF-8: 255 of them pass, one more is refused before the
// system is asked, and the picture keeps its name.
TEST(RenameWithTags, NameLengthLimitIsCountedInBytes) {
  const std::string han = "猫"; // three bytes
  struct length_case {
    std::string tag; // behind "p_taged_" (8 bytes) and before ".png" (4)
    std::string error;
  };
  const length_case cases[] = {
      {std::string(243, 'a'), ""},
      {std::string(244, 'a'), "File name too long: 256 bytes, 1 over the limit of 255"},
      {repeated(han, 81), ""},
      // 81 characters of three bytes are 243 bytes; 82 would be 246.
      {repeated(han, 82), "File name too long: 258 bytes, 3 over the limit of 255"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.tag.size());
    temp_dir dir;
    write_file(dir / "p.png", "x");
    auto renamed = rename_with_tags((dir / "p.png").string(), {c.tag});
    if (c.error.empty()) {
      ASSERT_TRUE(renamed) << renamed.error();
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p_taged_" + c.tag + ".png"});
    } else {
      ASSERT_FALSE(renamed);
      EXPECT_EQ(renamed.error().message, c.error);
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"p.png"});
    }
  }
}

TEST(RenameWithTags, LinkIsRenamedNotItsTarget) {
  temp_dir dir;
  write_file(dir / "cat.png", "x");
  fs::create_symlink("cat.png", dir / "link.png");
  auto renamed = rename_with_tags((dir / "link.png").string(), {"a"});
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_TRUE(fs::is_symlink(dir / "link_taged_a.png"));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"cat.png", "link_taged_a.png"}));
}

// A change of letter case on a folder that ignores it goes through a temporary name; Linux
// folders here heed letter case, so the two steps are driven one by one.
TEST(RenameWithTags, StopBetweenTheTwoStepsOfACaseChangeLeavesAListedPicture) {
  const std::string long_stem(240, 'x');
  struct stop_case {
    std::string name;
    bool tagged;
    tags_t tags;
  };
  const stop_case cases[] = {
      {"Cat_taged_Funny_cute.png", true, {"Funny", "cute"}},
      {"猫.JPEG", false, {}},
      {long_stem + "_taged_a.webp", false, {}}, // too long for the whole name behind the prefix
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name.substr(0, 30));
    temp_dir dir;
    write_file(dir / c.name, "picture");
    auto temp = move_to_temporary_name((dir / c.name).string(), dir.str(), c.name);
    ASSERT_TRUE(temp) << temp.error();
    // The process ends here; the next scan finds the picture under its temporary name.
    auto scanned = scan_folder(dir.str());
    ASSERT_TRUE(scanned) << scanned.error();
    ASSERT_EQ(scanned.value().size(), 1u);
    const auto &picture = scanned.value().front();
    EXPECT_EQ(picture.path, temp.value());
    EXPECT_TRUE(picture.name.starts_with("rename-")) << picture.name;
    EXPECT_EQ(fs::path(picture.name).extension(), fs::path(c.name).extension());
    EXPECT_EQ(picture.is_tagged, c.tagged);
    EXPECT_EQ(picture.tags, c.tags);
    EXPECT_EQ(read_file(temp.value()), "picture");
  }
}

TEST(RenameWithTags, SecondStepOfACaseChangeMovesOnOrBack) {
  temp_dir dir;
  const std::string from = (dir / "cat_taged_A.png").string(),
                    to = (dir / "cat_taged_a.png").string();
  write_file(from, "picture");
  auto temp = move_to_temporary_name(from, dir.str(), "cat_taged_A.png");
  ASSERT_TRUE(temp) << temp.error();
  ASSERT_TRUE(move_from_temporary_name(temp.value(), to, from));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"cat_taged_a.png"});

  // The new name taken after all: the picture goes back.
  temp = move_to_temporary_name(to, dir.str(), "cat_taged_a.png");
  ASSERT_TRUE(temp) << temp.error();
  write_file(dir / "cat_taged_B.png", "another");
  auto moved = move_from_temporary_name(temp.value(), (dir / "cat_taged_B.png").string(), to);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message, "Failed to rename file: File exists (os error 17)");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"cat_taged_a.png", "cat_taged_B.png"}));

  // Both names taken: the error says where the picture is and where it could not go back to.
  temp = move_to_temporary_name(to, dir.str(), "cat_taged_a.png");
  ASSERT_TRUE(temp) << temp.error();
  write_file(to, "taken meanwhile");
  moved = move_from_temporary_name(temp.value(), (dir / "cat_taged_B.png").string(), to);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message,
            "Failed to rename file: File exists (os error 17); the picture stays at " +
                temp.value() + ", moving it back to " + to + " failed: File exists (os error 17)");
  EXPECT_EQ(read_file(temp.value()), "picture");
  EXPECT_EQ(read_file(to), "taken meanwhile");
}

TEST(RenameNoReplace, LinkFallbackNeverReplaces) {
  temp_dir dir;
  write_file(dir / "a.png", "a");
  write_file(dir / "b.png", "b");
  EXPECT_EQ(rename_no_replace_by_link((dir / "a.png").string(), (dir / "b.png").string()), EEXIST);
  EXPECT_EQ(read_file(dir / "a.png"), "a");
  EXPECT_EQ(read_file(dir / "b.png"), "b");

  EXPECT_EQ(rename_no_replace_by_link((dir / "a.png").string(), (dir / "c.png").string()), 0);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"b.png", "c.png"}));
  EXPECT_EQ(read_file(dir / "c.png"), "a");

  // Folders cannot be hard-linked: the checked rename takes over.
  fs::create_directory(dir / "d");
  EXPECT_EQ(rename_no_replace_by_link((dir / "d").string(), (dir / "b.png").string()), EEXIST);
  EXPECT_EQ(rename_no_replace_by_link((dir / "d").string(), (dir / "e").string()), 0);
  EXPECT_TRUE(fs::is_directory(dir / "e"));
}

} // namespace

// Undo puts exact names back, untagged ones included, through one request for a whole pass.
TEST(RestoreNames, PutsEachNameBackAndReportsEachFailureOnItsOwn) {
  temp_dir dir;
  write_file(dir / "a_taged_x.png", "a");
  write_file(dir / "b_taged_x.png", "b");
  write_file(dir / "c.png", "c taken");
  write_file(dir / "c_taged_x.png", "c");
  const command *cmd = find_command("restore_names");
  ASSERT_NE(cmd, nullptr);
  fake_app_handle app;
  const auto path = [&](const char *name) { return (dir / name).string(); };
  const auto identity = [&](const char *name) {
    const auto known = identity_of(path(name));
    return known ? nlohmann::json(identity_text(*known)) : nlohmann::json(nullptr);
  };
  const nlohmann::json args = {
      {"filePaths",
       {path("a_taged_x.png"), path("gone_taged_x.png"), path("c_taged_x.png"),
        path("b_taged_x.png")}},
      {"names", {"a.png", "gone.png", "c.png", "b 旧_taged_y.png"}},
      {"identities",
       {identity("a_taged_x.png"), nullptr, identity("c_taged_x.png"), identity("b_taged_x.png")}},
  };
  const auto a = identity("a_taged_x.png"), b = identity("b_taged_x.png");

  auto reply = cmd->run(args, app);

  ASSERT_TRUE(reply) << reply.error();
  const auto answers = nlohmann::json::parse(reply.value());
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], nlohmann::json({{"path", path("a.png")}, {"identity", a}}));
  EXPECT_EQ(answers[1], nlohmann::json({{"error", "File does not exist"}}));
  // never replaces: the name is someone else's now
  EXPECT_TRUE(answers[2]["error"].get<std::string>().starts_with("Failed to rename file: "));
  EXPECT_EQ(answers[3], nlohmann::json({{"path", path("b 旧_taged_y.png")}, {"identity", b}}));
  EXPECT_EQ(read_file(dir / "c.png"), "c taken");
  EXPECT_EQ(read_file(dir / "c_taged_x.png"), "c");
  EXPECT_EQ(read_file(dir / "a.png"), "a");
}

TEST(RestoreNames, RefusesNamesThatAreNotOneNameAndUnequalLists) {
  temp_dir dir;
  write_file(dir / "a.png", "a");
  const command *cmd = find_command("restore_names");
  fake_app_handle app;
  const std::string from = (dir / "a.png").string();
  for (const std::string name : {"", ".", "..", "../a.png", "sub/a.png", "sub\\a.png"}) {
    auto reply = cmd->run({{"filePaths", {from}},
                           {"names", {name}},
                           {"identities", {identity_text(*identity_of(from))}}},
                          app);
    ASSERT_TRUE(reply) << name;
    EXPECT_EQ(nlohmann::json::parse(reply.value())[0],
              nlohmann::json({{"error", "Invalid filename"}}))
        << name;
  }
  EXPECT_EQ(read_file(dir / "a.png"), "a");
  auto unequal = cmd->run({{"filePaths", {from}},
                           {"names", nlohmann::json::array()},
                           {"identities", nlohmann::json::array({nullptr})}},
                          app);
  ASSERT_FALSE(unequal);
  EXPECT_EQ(unequal.error().message, "filePaths, names and identities differ in length");
}
