/*
 * Saves the app's JSON data files over damaged, sound and blocked ones and checks what is left in
 * the folder. The first two tests run every row of one table, so the tag, settings and recent
 * lists are held to the same rule: what cannot be read is kept under a .damaged name beside the
 * new file. Both empty the folder at each round, since files kept from an earlier round would
 * change the names expected.
 */
#include "commands/recently_sent.hpp"
#include "commands/settings.hpp"
#include "commands/tags.hpp"

#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::fake_app_handle;
using meme::testing_support::names_in;
using meme::testing_support::read_file;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

struct data_file {
  std::string name;
  std::function<result<void>(app_handle &)> save;
};

const data_file files[] = {
    {"tags.json", [](app_handle &app) { return save_tags(app, {"新"}); }},
    {"settings.json", [](app_handle &app) { return save_settings(app, "/新"); }},
    {"recent.json", [](app_handle &app) { return record_recently_sent(app, "/nowhere/new.png"); }},
};

class AppDataFile : public ::testing::Test {
protected:
  temp_dir root;
  fs::path dir = root / "com.nuonuo.app";
  fake_app_handle app{dir};
  void SetUp() override { fs::create_directories(dir); }
};

// A save over a file that no longer reads keeps it beside the new one, under a name of its own.
TEST_F(AppDataFile, ASaveOverADamagedFileKeepsItBeside) {
  // The first lacks its closing brace, the third has a byte order mark before sound JSON, and the
  // fourth holds C3 28, which is not valid UTF-8.
  const std::string damaged[] = {
      R"({"tags":["开心","只在词表里的"])",
      "",
      "\xEF\xBB\xBF{}",
      "{\"folder_path\":\"\xC3\x28\"}",
  };
  for (const auto &file : files) {
    for (const auto &content : damaged) {
      SCOPED_TRACE(file.name + " holding " + content);
      fs::remove_all(dir);
      fs::create_directories(dir);
      write_file(dir / file.name, content);
      ASSERT_TRUE(file.save(app));
      EXPECT_EQ(read_file(dir / (file.name + ".damaged")), content);
      // The whole set is compared, so a temporary file left behind fails too.
      EXPECT_EQ(names_in(dir), (std::set<std::string>{file.name, file.name + ".damaged"}));
      EXPECT_TRUE(read_file(dir / file.name).starts_with("{"));
    }
  }
}

// Each damage is kept once: a sound file is replaced as before, and an earlier kept file stays.
TEST_F(AppDataFile, EarlierKeptFilesStayAndSoundFilesAreNotKept) {
  for (const auto &file : files) {
    SCOPED_TRACE(file.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_file(dir / file.name, "first damage");
    ASSERT_TRUE(file.save(app));
    // The first save left a sound file, so this one must not add a second kept file.
    ASSERT_TRUE(file.save(app));
    write_file(dir / file.name, "second damage");
    write_file(dir / (file.name + ".damaged.2"), "kept by hand");
    // .damaged and .damaged.2 are taken by now, so the second damage goes to .damaged.3; with the
    // new file that makes four names.
    ASSERT_TRUE(file.save(app));
    EXPECT_EQ(read_file(dir / (file.name + ".damaged")), "first damage");
    EXPECT_EQ(read_file(dir / (file.name + ".damaged.2")), "kept by hand");
    EXPECT_EQ(read_file(dir / (file.name + ".damaged.3")), "second damage");
    EXPECT_EQ(names_in(dir).size(), 4u);
  }
}

TEST_F(AppDataFile, AFolderInTheWayIsNotKeptAside) {
  fs::create_directory(dir / "tags.json");
  EXPECT_FALSE(save_tags(app, {"新"}));
  // The refused save must leave the folder under its own name.
  EXPECT_EQ(names_in(dir), std::set<std::string>{"tags.json"});
}

} // namespace
