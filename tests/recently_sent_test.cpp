#include "commands/recently_sent.hpp"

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
using paths_t = std::vector<std::string>;

namespace {

class RecentlySent : public app_data_test {
protected:
  RecentlySent() : app_data_test("recent.json") { fs::create_directories(folder); }

  // A picture file in the folder; answers its path as the page has it.
  std::string picture(std::string_view name) {
    const fs::path file = folder / path_from_utf8(name);
    write_file(file, "GIF89a");
    return path_to_utf8(file);
  }

  paths_t loaded() {
    auto list = load_recently_sent(app);
    EXPECT_TRUE(list) << list.error();
    return list ? list.value() : paths_t{};
  }

  void record(const std::string &path) {
    auto done = record_recently_sent(app, path);
    ASSERT_TRUE(done) << done.error();
  }

  result<std::string> run(std::string_view name, const nlohmann::json &args) {
    const command *cmd = find_command(name);
    EXPECT_NE(cmd, nullptr) << name;
    return cmd->run(args, app);
  }

  fs::path folder = root.path() / path_from_utf8("表情 包");
};

TEST_F(RecentlySent, NewestFirstEachOnceTenAtMost) {
  EXPECT_EQ(loaded(), paths_t{});
  EXPECT_FALSE(fs::exists(file)); // reading creates nothing

  paths_t pictures;
  for (int i = 0; i < 12; ++i)
    pictures.push_back(picture("图" + std::to_string(i) + ".gif"));
  for (const auto &p : pictures)
    record(p);
  // the two oldest fell off the end
  paths_t want(pictures.rbegin(), pictures.rbegin() + 10);
  EXPECT_EQ(loaded(), want);

  // a repeat moves to the front instead of standing twice
  record(pictures[5]);
  want.erase(std::find(want.begin(), want.end(), pictures[5]));
  want.insert(want.begin(), pictures[5]);
  EXPECT_EQ(loaded(), want);
  // and the first again changes nothing
  record(pictures[5]);
  EXPECT_EQ(loaded(), want);

  // the file of its own: one compact object
  EXPECT_EQ(read_file(file), nlohmann::ordered_json({{"recent", want}}).dump());
}

TEST_F(RecentlySent, PicturesThatAreGoneDropOut) {
  const auto a = picture("a.gif"), b = picture("b 开心.gif"), c = picture("c.gif");
  for (const auto &p : {a, b, c})
    record(p);
  fs::remove(path_from_utf8(b));
  const std::string before = read_file(file);
  EXPECT_EQ(loaded(), (paths_t{c, a}));
  EXPECT_EQ(read_file(file), before); // reading writes nothing

  // a picture back under its name is listed again until the next change
  write_file(path_from_utf8(b), "GIF89a");
  EXPECT_EQ(loaded(), (paths_t{c, b, a}));
  fs::remove(path_from_utf8(b));
  const auto d = picture("d.gif");
  record(d);
  EXPECT_EQ(read_file(file), nlohmann::ordered_json({{"recent", {d, c, a}}}).dump());

  // a vanished picture frees its place: ten that exist, not ten entries
  fs::remove(path_from_utf8(a));
  paths_t more;
  for (int i = 0; i < 9; ++i)
    record(more.emplace_back(picture("m" + std::to_string(i) + ".gif")));
  paths_t want(more.rbegin(), more.rend());
  want.push_back(d);
  EXPECT_EQ(loaded(), want);
}

TEST_F(RecentlySent, RenamesFollowThePictureInItsPlace) {
  const auto a = picture("a.gif"), b = picture("b.gif"), c = picture("c.gif");
  for (const auto &p : {a, b, c})
    record(p);
  const std::string b2 = path_to_utf8(folder / path_from_utf8("b_taged_开心.gif"));
  fs::rename(path_from_utf8(b), path_from_utf8(b2));
  ASSERT_TRUE(recently_sent_renamed(app, b, b2));
  EXPECT_EQ(loaded(), (paths_t{c, b2, a}));

  // a picture the list does not hold, and a rename to the same name, leave the file alone
  const std::string before = read_file(file);
  const auto other = picture("other.gif");
  ASSERT_TRUE(recently_sent_renamed(app, other, other + ".gif"));
  ASSERT_TRUE(recently_sent_renamed(app, c, c));
  EXPECT_EQ(read_file(file), before);

  // without a list, a rename creates none
  fs::remove(file);
  ASSERT_TRUE(recently_sent_renamed(app, a, a + "x"));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(RecentlySent, ADamagedFileStartsEmptyAndLosesNothingElse) {
  const auto a = picture("a.gif");
  const std::pair<std::string, paths_t> cases[] = {
      {"", {}},
      {"{\"recent\":[\"", {}},
      {"{\"recent\":[\"\xC3\x28\"]}", {}},
      {"[\"" + a + "\"]", {}},
      {R"({"recent":"a.gif"})", {}},
      {R"({"recent":null})", {}},
      // what can be read of a list is kept
      {nlohmann::json({{"recent", {1, nullptr, a, {{"x", 1}}, a}}}).dump(), {a}},
  };
  fs::create_directories(data_dir);
  write_file(data_dir / "settings.json", R"({"folder_path":"/x"})");
  write_file(data_dir / "tags.json", R"({"tags":["开心"]})");
  for (const auto &[content, want] : cases) {
    SCOPED_TRACE(content);
    put(content);
    EXPECT_EQ(loaded(), want);
    // the next copy writes a good list over it
    const auto b = picture("b.gif");
    record(b);
    EXPECT_EQ(loaded(), (want.empty() ? paths_t{b} : paths_t{b, a}));
  }
  EXPECT_EQ(read_file(data_dir / "settings.json"), R"({"folder_path":"/x"})");
  EXPECT_EQ(read_file(data_dir / "tags.json"), R"({"tags":["开心"]})");
}

TEST_F(RecentlySent, ReportsTheAppDataDirFailure) {
  app.data_dir_error = "no home directory";
  const std::string want = "Failed to get app data dir: no home directory";
  EXPECT_EQ(load_recently_sent(app).error().message, want);
  EXPECT_EQ(record_recently_sent(app, picture("a.gif")).error().message, want);
  EXPECT_EQ(recently_sent_renamed(app, "a", "b").error().message, want);
}

TEST_F(RecentlySent, CommandsCopyRecordRenameFollowAndTheListIsRead) {
  const auto a = picture("a.gif"), b = picture("b.gif");
  ASSERT_TRUE(run("copy_image_file", {{"filePath", a}}));
  ASSERT_TRUE(run("copy_image_file", {{"filePath", b}}));
  // a copy that failed is not a sent picture
  EXPECT_FALSE(run("copy_image_file", {{"filePath", path_to_utf8(folder / "gone.gif")}}));
  app.clipboard_error = "the clipboard is held";
  EXPECT_FALSE(run("copy_image_file", {{"filePath", a}}));
  app.clipboard_error.reset();

  auto listed = run("get_recently_sent", nlohmann::json::object());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(nlohmann::json::parse(listed.value()), nlohmann::json({b, a}));

  auto renamed = run("rename_with_tags", {{"filePath", a}, {"tags", {"开心"}}});
  ASSERT_TRUE(renamed) << renamed.error();
  const auto a2 = nlohmann::json::parse(renamed.value()).get<std::string>();
  EXPECT_EQ(loaded(), (paths_t{b, a2}));

  // the list's own trouble never fails the copy it follows
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_TRUE(run("copy_image_file", {{"filePath", b}}));
  EXPECT_EQ(loaded(), paths_t{});
}

} // namespace
