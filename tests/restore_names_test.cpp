#include "bridge/command_table.hpp"
#include "commands/restore_names.hpp"
#include "core/file_identity.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace meme {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::fake_app_handle;
using testing_support::names_in;
using testing_support::read_file;
using testing_support::temp_dir;
using testing_support::write_file;

json run(std::string_view name, const json &args) {
  fake_app_handle app;
  const command *cmd = find_command(name);
  EXPECT_NE(cmd, nullptr) << name;
  auto reply = cmd->run(args, app);
  EXPECT_TRUE(reply) << reply.error();
  return reply ? json::parse(reply.value()) : json();
}

TEST(FileIdentity, TextGoesBackToTheSameIdentityAndNothingElseParses) {
  const file_identity identity{0xfd01, 0xffffffffffffffff, 12345, 1'700'000'000'123'456'789};
  EXPECT_EQ(parse_identity(identity_text(identity)), identity);
  for (const char *bad : {"", "1-2-3", "1-2-3-4-5", "1--2-3", "1-2-3-x", "-1-2-3-4", "1-2-3-4 ",
                          "10000000000000000-1-1-1"})
    EXPECT_EQ(parse_identity(bad), std::nullopt) << bad;
}

TEST(FileIdentity, FollowsTheFileThroughARenameAndNotItsName) {
  temp_dir dir;
  write_file(dir / "a.png", "picture");
  const auto before = identity_of(path_to_utf8(dir / "a.png"));
  ASSERT_TRUE(before);
  fs::rename(dir / "a.png", dir / "b.png");
  EXPECT_EQ(identity_of(path_to_utf8(dir / "b.png")), before);
  // another file under the old name, and the same file written again, are other identities
  write_file(dir / "a.png", "picture");
  EXPECT_NE(identity_of(path_to_utf8(dir / "a.png")), before);
  write_file(dir / "b.png", "picture, longer");
  EXPECT_NE(identity_of(path_to_utf8(dir / "b.png")), before);
  EXPECT_EQ(identity_of(path_to_utf8(dir / "gone.png")), std::nullopt);
}

// A save as the page makes it: the identity asked first, then the rename, which keeps it.
std::string saved(const temp_dir &dir, const char *name, const char *tag) {
  const std::string from = path_to_utf8(dir / name);
  const json identity = run("identify_files", {{"filePaths", {from}}});
  run("rename_with_tags", {{"filePath", from}, {"tags", {tag}}});
  return identity[0].get<std::string>();
}

// A pass: the batch answers the identity of each file it left.
std::string passed(const temp_dir &dir, const char *name, const char *tag) {
  const std::string from = path_to_utf8(dir / name);
  const json renamed = run("rename_batch", {{"renames", {{{"filePath", from}, {"tags", {tag}}}}}});
  EXPECT_EQ(renamed[0]["identity"],
            identity_text(*identity_of(renamed[0]["path"].get<std::string>())));
  return renamed[0]["identity"].get<std::string>();
}

TEST(RestoreNames, LeavesAloneAFileThatIsNotTheOneTheStepLeft) {
  temp_dir dir;
  for (const char *name : {"kept.png", "replaced.png", "rewritten.png", "pass replaced.png"})
    write_file(dir / name, name);
  const std::string kept = saved(dir, "kept.png", "x");
  const std::string replaced = saved(dir, "replaced.png", "x");
  const std::string rewritten = passed(dir, "rewritten.png", "x");
  const std::string pass_replaced = passed(dir, "pass replaced.png", "x");
  // another program removes one and writes another picture under its name; another writes over
  fs::remove(dir / "replaced_taged_x.png");
  write_file(dir / "replaced_taged_x.png", "another picture");
  write_file(dir / "rewritten_taged_x.png", "written over by another program");
  fs::remove(dir / "pass replaced_taged_x.png");
  write_file(dir / "pass replaced_taged_x.png", "another picture");
  const auto path = [&](const char *name) { return path_to_utf8(dir / name); };

  const json answers = run(
      "restore_names",
      {{"filePaths",
        {path("kept_taged_x.png"), path("replaced_taged_x.png"), path("rewritten_taged_x.png"),
         path("kept_taged_x.png"), path("pass replaced_taged_x.png")}},
       {"names", {"kept.png", "replaced.png", "rewritten.png", "again.png", "pass replaced.png"}},
       {"identities", {kept, replaced, rewritten, nullptr, pass_replaced}}});

  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0], json({{"path", path("kept.png")}, {"identity", kept}}));
  EXPECT_EQ(answers[1], json({{"error", replaced_since}}));
  EXPECT_EQ(answers[2], json({{"error", replaced_since}}));
  // the same picture twice: it went back already
  EXPECT_EQ(answers[3], json({{"error", "File does not exist"}}));
  EXPECT_EQ(answers[4], json({{"error", replaced_since}}));
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"kept.png", "replaced_taged_x.png", "rewritten_taged_x.png",
                                   "pass replaced_taged_x.png"}));
  EXPECT_EQ(read_file(dir / "replaced_taged_x.png"), "another picture");
  EXPECT_EQ(read_file(dir / "kept.png"), "kept.png");
}

TEST(RestoreNames, AStepWithoutTheIdentityOfAPicturePutsThatOneNotBack) {
  temp_dir dir;
  write_file(dir / "a_taged_x.png", "a");
  const json answers = run("restore_names", {{"filePaths", {path_to_utf8(dir / "a_taged_x.png")}},
                                             {"names", {"a.png"}},
                                             {"identities", {nullptr}}});
  EXPECT_EQ(answers, json::array({{{"error", replaced_since}}}));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"a_taged_x.png"});
}

TEST(IdentifyFiles, AnswersEachFilesIdentityOrNull) {
  temp_dir dir;
  write_file(dir / "a.png", "a");
  const std::string a = path_to_utf8(dir / "a.png");
  const json answers = run("identify_files", {{"filePaths", {a, path_to_utf8(dir / "gone.png")}}});
  EXPECT_EQ(answers, json::array({identity_text(*identity_of(a)), nullptr}));
}

} // namespace
} // namespace meme
