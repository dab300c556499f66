#include "commands/tags.hpp"

#include "app_data_fixture.hpp"
#include "system_texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::app_data_test;
using meme::testing_support::folder_in_the_way_text;
using meme::testing_support::folder_permissions_apply;
using meme::testing_support::read_file;
using meme::testing_support::read_only_file_text;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;
using tags_t = std::vector<std::string>;

namespace {

class Tags : public app_data_test {
protected:
  Tags() : app_data_test("tags.json") {}
};

TEST_F(Tags, FirstStartIsEmptyAndTheFirstSaveCreatesTheFolder) {
  auto loaded = load_tags(app);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(loaded.value().empty());
  EXPECT_FALSE(fs::exists(root / "share"));

  ASSERT_TRUE(save_tags(app, {"开心", "难过"}));
  EXPECT_EQ(read_file(file), R"({"tags":["开心","难过"]})");
}

TEST_F(Tags, SavesExactlyWhatItGetsAndLoadsItBack) {
  const std::pair<tags_t, std::string> cases[] = {
      {{"开心", "难过"}, R"({"tags":["开心","难过"]})"},
      {{"b", "a", "b", ""}, R"({"tags":["b","a","b",""]})"},
      {{}, R"({"tags":[]})"},
      {{"say \"hi\"", "a\\b", "tab\t"}, R"({"tags":["say \"hi\"","a\\b","tab\t"]})"},
  };
  for (const auto &[tags, bytes] : cases) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(save_tags(app, tags));
    EXPECT_EQ(read_file(file), bytes);
    auto loaded = load_tags(app);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded.value(), tags);
  }
}

TEST_F(Tags, KeepsOnlyStringsOfATagsArray) {
  const std::pair<std::string, tags_t> cases[] = {
      {R"({"tags":["a",1,null,"b",["c"],{"d":1},true]})", {"a", "b"}},
      {" {\"other\":1, \"tags\" : [\"x\"]}\n", {"x"}},
      {R"([])", {}},
      {R"(["a"])", {}},
      {R"({"other":1})", {}},
      {R"({"tags":"a"})", {}},
      {R"({"tags":null})", {}},
      {R"(42)", {}},
  };
  for (const auto &[content, tags] : cases) {
    SCOPED_TRACE(content);
    put(content);
    auto loaded = load_tags(app);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded.value(), tags);
  }
}

TEST_F(Tags, ReportsUnreadableAndMalformedFiles) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Failed to parse tags: "},
      {" \n ", "Failed to parse tags: "},
      {"\xEF\xBB\xBF{\"tags\":[]}", "Failed to parse tags: "},
      {R"({"tags":[]}x)", "Failed to parse tags: "},
      {R"({"tags":["a")", "Failed to parse tags: "},
      {"{\"tags\":[\"\xC3\x28\"]}", "Failed to read tags: content is not valid UTF-8"},
  };
  for (const auto &[content, error] : cases) {
    SCOPED_TRACE(content);
    put(content);
    auto loaded = load_tags(app);
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().message.starts_with(error)) << loaded.error();
  }
  // The reader's own words name the place.
  put("");
  EXPECT_EQ(load_tags(app).error().message,
            "Failed to parse tags: [json.exception.parse_error.101] parse error at line 1, column "
            "1: syntax error while parsing value - unexpected end of input; expected '[', '{', or "
            "a literal");
}

TEST_F(Tags, FailedWriteKeepsTheOldVocabulary) {
  put(R"({"tags":["old"]})");
  fs::remove(file);
  fs::create_directory(file);
  auto saved = save_tags(app, {"new"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Failed to write tags: " + folder_in_the_way_text());
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1);
}

TEST_F(Tags, ReadOnlyFolderKeepsTheOldVocabulary) {
  put(R"({"tags":["old"]})");
  if (!folder_permissions_apply())
    GTEST_SKIP() << "the folder's permissions do not stop this process";
  fs::permissions(data_dir, fs::perms::owner_read | fs::perms::owner_exec);
  auto saved = save_tags(app, {"new"});
  fs::permissions(data_dir, fs::perms::owner_all);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Failed to write tags: Permission denied (os error 13)");
  EXPECT_EQ(read_file(file), R"({"tags":["old"]})");
}

TEST_F(Tags, ReadOnlyFileKeepsTheOldVocabulary) {
  put(R"({"tags":["old"]})");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto saved = save_tags(app, {"new"});
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Failed to write tags: " + read_only_file_text());
  EXPECT_EQ(read_file(file), R"({"tags":["old"]})");
}

TEST_F(Tags, ReportsTheAppDataDirFailure) {
  app.data_dir_error = "no home directory";
  EXPECT_EQ(load_tags(app).error().message, "Failed to get app data dir: no home directory");
  EXPECT_EQ(save_tags(app, {"a"}).error().message, "Failed to get app data dir: no home directory");
}

} // namespace
