#include "commands/send_counts.hpp"

#include "app_data_fixture.hpp"
#include "bridge/command_table.hpp"
#include "core/native_path.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::app_data_test;
using meme::testing_support::read_file;
using meme::testing_support::write_file;
using counts_t = std::vector<send_count>;

namespace {

class SendCounts : public app_data_test {
protected:
  SendCounts() : app_data_test("send_counts.json") { fs::create_directories(folder); }

  std::string picture(std::string_view name) {
    const fs::path file = folder / path_from_utf8(name);
    write_file(file, "GIF89a");
    return path_to_utf8(file);
  }

  counts_t loaded() {
    auto counts = load_send_counts(app);
    EXPECT_TRUE(counts) << counts.error();
    return counts ? counts.value() : counts_t{};
  }

  result<std::string> run(std::string_view name, const nlohmann::json &args) {
    const command *cmd = find_command(name);
    EXPECT_NE(cmd, nullptr) << name;
    return cmd->run(args, app);
  }

  fs::path folder = root.path() / path_from_utf8("表情 包");
};

TEST_F(SendCounts, CopiesAreCountedAndTheCountsFollowRenamesAndTheirUndo) {
  const auto a = picture("a.gif"), b = picture("b.gif");
  EXPECT_EQ(loaded(), counts_t{});
  EXPECT_FALSE(fs::exists(file)); // reading creates nothing
  for (const auto &p : {a, b, a})
    ASSERT_TRUE(run("copy_image_file", {{"filePath", p}}));
  // a copy that failed sent nothing
  EXPECT_FALSE(run("copy_image_file", {{"filePath", path_to_utf8(folder / "gone.gif")}}));
  app.clipboard_error = "the clipboard is held";
  EXPECT_FALSE(run("copy_image_file", {{"filePath", b}}));
  app.clipboard_error.reset();

  auto listed = run("get_send_counts", nlohmann::json::object());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed.value(), nlohmann::ordered_json({{a, 2}, {b, 1}}).dump());

  // a save of tags renames the picture: its count goes along
  auto tagged = run("rename_with_tags", {{"filePath", a}, {"tags", {"收藏"}}});
  ASSERT_TRUE(tagged) << tagged.error();
  const auto a2 = nlohmann::json::parse(tagged.value()).get<std::string>();
  EXPECT_EQ(loaded(), (counts_t{{b, 1}, {a2, 2}}));
  // and so does a pass over a tag
  auto batch = run("rename_batch", {{"renames", {{{"filePath", a2}, {"tags", {"开心"}}}}}});
  ASSERT_TRUE(batch) << batch.error();
  const auto a3 = nlohmann::json::parse(batch.value())[0]["path"].get<std::string>();
  EXPECT_EQ(loaded(), (counts_t{{b, 1}, {a3, 2}}));
  // and the undo that puts the first name back
  auto identity = run("identify_files", {{"filePaths", {a3}}});
  ASSERT_TRUE(identity) << identity.error();
  auto restored = run("restore_names", {{"filePaths", {a3}},
                                        {"names", {"a.gif"}},
                                        {"identities", nlohmann::json::parse(identity.value())}});
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(loaded(), (counts_t{{b, 1}, {a, 2}}));
  ASSERT_TRUE(run("copy_image_file", {{"filePath", a}}));
  EXPECT_EQ(loaded(), (counts_t{{b, 1}, {a, 3}}));

  // the counts' own trouble never fails the copy it follows
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_TRUE(run("copy_image_file", {{"filePath", b}}));
}

TEST_F(SendCounts, NamesSwappedInOneBatchKeepTheirOwnCounts) {
  const auto a = picture("a.gif"), b = picture("b.gif"), c = picture("c.gif");
  for (const auto &p : {a, b, b})
    ASSERT_TRUE(count_sent(app, p));
  // b went to c and a took b's name: a count left under c by a gone file gives way too
  put(nlohmann::ordered_json({{"counts", {{a, 1}, {b, 2}, {c, 7}}}}).dump());
  ASSERT_TRUE(send_counts_renamed(app, {{b, c}, {a, b}}));
  EXPECT_EQ(loaded(), (counts_t{{c, 2}, {b, 1}}));

  // nothing counted among the renames, or a rename to itself: the file stays as it is
  const std::string before = read_file(file);
  ASSERT_TRUE(send_counts_renamed(app, {{a, a + "x"}, {c, c}}));
  EXPECT_EQ(read_file(file), before);
  // without a file, a rename makes none
  fs::remove(file);
  ASSERT_TRUE(send_counts_renamed(app, {{a, b}}));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SendCounts, ADamagedFileGivesNoCountsAndIsKeptBeside) {
  const auto a = picture("a.gif"), b = picture("b.gif");
  struct damaged_case {
    std::string content;
    counts_t read;
    bool kept; // moved to .damaged by the next count
  };
  const damaged_case cases[] = {
      {"", {}, true},
      {"{\"counts\":{\"", {}, true},
      {"{\"counts\":{\"\xC3\x28\":1}}", {}, true},
      {"[1,2]", {}, true},
      {R"({"counts":[]})", {}, true},
      {R"({"other":{}})", {}, true},
      // what can be read of the counts is kept: a path with a positive whole count
      {nlohmann::json({{"counts", {{a, 4}, {b, "2"}, {"", 3}, {"x", -1}, {"y", 1.5}, {"z", 0}}}})
           .dump(),
       {{a, 4}},
       false},
  };
  fs::create_directories(data_dir);
  write_file(data_dir / "recent.json", R"({"recent":[]})");
  for (const auto &[content, read, kept] : cases) {
    SCOPED_TRACE(content);
    put(content);
    EXPECT_EQ(loaded(), read);
    EXPECT_EQ(read_file(file), content); // reading writes nothing
    ASSERT_TRUE(count_sent(app, b));
    counts_t want = read;
    want.push_back({b, 1});
    EXPECT_EQ(loaded(), want);
    EXPECT_EQ(fs::exists(data_dir / "send_counts.json.damaged"), kept);
    if (kept) {
      EXPECT_EQ(read_file(data_dir / "send_counts.json.damaged"), content);
      fs::remove(data_dir / "send_counts.json.damaged");
    }
  }
  EXPECT_EQ(read_file(data_dir / "recent.json"), R"({"recent":[]})");
}

TEST_F(SendCounts, PastTheLimitThePicturesGoneDropOutFirstThenTheLeastSentButNeverTheOneJustSent) {
  const auto a = picture("a.gif"), b = picture("b.gif"), c = picture("c.gif");
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
  counts[a] = 3;
  for (std::size_t i = 0; i + 1 < send_counts_limit; ++i)
    counts[path_to_utf8(folder / ("gone" + std::to_string(i) + ".gif"))] = 9;
  put(nlohmann::ordered_json({{"counts", counts}}).dump());
  ASSERT_TRUE(count_sent(app, b));
  EXPECT_EQ(loaded(), (counts_t{{a, 3}, {b, 1}}));

  // all there: the least sent goes
  counts = nlohmann::ordered_json::object();
  counts[a] = 3;
  for (std::size_t i = 0; i + 1 < send_counts_limit; ++i) {
    const auto path = path_to_utf8(folder / ("p" + std::to_string(i) + ".gif"));
    write_file(path_from_utf8(path), "");
    counts[path] = 2;
  }
  put(nlohmann::ordered_json({{"counts", counts}}).dump());
  ASSERT_TRUE(count_sent(app, c));
  const auto after = loaded();
  ASSERT_EQ(after.size(), send_counts_limit);
  EXPECT_EQ(after.front(), (send_count{a, 3}));
  // the oldest of the least sent made room
  EXPECT_EQ(after[1].path, path_to_utf8(folder / "p1.gif"));
  EXPECT_EQ(after.back(), (send_count{c, 1}));
}

TEST_F(SendCounts, ReportsTheAppDataDirFailure) {
  app.data_dir_error = "no home directory";
  const std::string want = "Failed to get app data dir: no home directory";
  EXPECT_EQ(load_send_counts(app).error().message, want);
  EXPECT_EQ(count_sent(app, picture("a.gif")).error().message, want);
  EXPECT_EQ(send_counts_renamed(app, {{"a", "b"}}).error().message, want);
}

} // namespace
