/*
 * Checks that the desktop settings survive a save and a load, and that the start-at-login entry
 * follows the saved value. The fixture gives each test its own data folder and an app object that
 * records which settings the host was told. A save touches three things, the file, the
 * registration and the host, and the failure tests check that none of them runs ahead of the
 * others. The last tests need no fixture: they compare the text built for a desktop entry and for
 * a Windows Run key.
 */
#include "commands/desktop_settings.hpp"
#include "commands/start_at_login.hpp"

#include "app_data_fixture.hpp"
#include "start_at_login_place.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::app_data_test;
using meme::testing_support::read_file;

namespace {

class DesktopSettings : public app_data_test {
protected:
  DesktopSettings() : app_data_test("desktop_settings.json") {
    // Has to happen before a test body saves: from here on the registration goes under the test's
    // own folder and not into the session of whoever runs the tests.
    testing_support::keep_start_at_login_in(root.path());
  }
};

TEST_F(DesktopSettings, AreOffOnAFreshMachineAndLoadingCreatesNothing) {
  auto loaded = load_desktop_settings(app);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded.value().settings, desktop_settings{});
  EXPECT_FALSE(loaded.value().tray_available);
  // Loading answers the defaults without writing them, so not even the parent folder appears.
  EXPECT_FALSE(fs::exists(root / "share"));
}

TEST_F(DesktopSettings, SaveWritesTheirOwnFileAndLeavesSettingsJsonAlone) {
  put("{}");
  testing_support::write_file(data_dir / "settings.json", R"({"folder_path":"/图"})");
  app.tray = true;
  auto saved = save_desktop_settings(app, {true, false});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_file(file), R"({"close_to_tray":true,"start_at_login":false})");
  EXPECT_EQ(read_file(data_dir / "settings.json"), R"({"folder_path":"/图"})");
  EXPECT_TRUE(saved.value().tray_available);
  // Told exactly once, with the values just saved.
  ASSERT_EQ(app.told_desktop_settings.size(), 1u);
  EXPECT_EQ(app.told_desktop_settings[0], (desktop_settings{true, false}));
  auto loaded = load_desktop_settings(app);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded.value().settings, (desktop_settings{true, false}));
}

TEST_F(DesktopSettings, StrangeContentGivesTheDefaultsKeyByKey) {
  // Text that is no JSON object gives the defaults, not an error. Inside an object each key stands
  // alone: with true and null, the first is kept and the second falls back to false. Unknown keys
  // are ignored.
  const std::pair<std::string, desktop_settings> cases[] = {
      {"{not json", {}},
      {"\xff\xfe", {}},
      {"[true]", {}},
      {R"("close_to_tray")", {}},
      {R"({"close_to_tray":1,"start_at_login":"yes"})", {}},
      {R"({"close_to_tray":true,"start_at_login":null})", {true, false}},
      {R"({"start_at_login":true,"other":[1]})", {false, true}},
  };
  for (const auto &[content, expected] : cases) {
    SCOPED_TRACE(content);
    put(content);
    auto loaded = load_desktop_settings(app);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded.value().settings, expected);
  }
}

TEST_F(DesktopSettings, ADamagedFileIsKeptWhenTheNextSaveReplacesIt) {
  put("{damaged");
  ASSERT_TRUE(save_desktop_settings(app, {true, false}));
  // The unreadable content moves aside under a name of its own, so the save can write a whole new
  // file without losing it.
  EXPECT_EQ(read_file(data_dir / "desktop_settings.json.damaged"), "{damaged");
  EXPECT_EQ(read_file(file), R"({"close_to_tray":true,"start_at_login":false})");
}

TEST_F(DesktopSettings, StartAtLoginIsRegisteredAndRemovedWithTheSave) {
  auto place = start_at_login_place();
  ASSERT_TRUE(place) << place.error();
  ASSERT_TRUE(save_desktop_settings(app, {false, true}));
  auto registered = testing_support::registered_start_at_login();
  ASSERT_TRUE(registered);
  EXPECT_NE(registered->find(" --hidden"), std::string::npos) << *registered;
  EXPECT_EQ(read_file(file), R"({"close_to_tray":false,"start_at_login":true})");
  auto loaded = load_desktop_settings(app);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(loaded.value().settings.start_at_login);
  ASSERT_TRUE(save_desktop_settings(app, {false, false}));
  EXPECT_EQ(read_file(file), R"({"close_to_tray":false,"start_at_login":false})");
  // Turning it off takes the entry away and does not merely mark it as disabled.
  EXPECT_EQ(testing_support::registered_start_at_login(), std::nullopt);
  // removing again what is no longer there
  ASSERT_TRUE(set_start_at_login(false));
}

TEST_F(DesktopSettings, AFailedWriteTakesTheStartAtLoginBack) {
  // The write fails because a folder has the file's name. The registration must not outlive that
  // failure, or the login entry and the saved settings would disagree.
  std::filesystem::create_directories(file); // a folder in the way of the file
  auto saved = save_desktop_settings(app, {false, true});
  ASSERT_FALSE(saved);
  EXPECT_EQ(testing_support::registered_start_at_login(), std::nullopt);
  EXPECT_TRUE(app.told_desktop_settings.empty());
}

TEST_F(DesktopSettings, AFailedSaveTellsTheHostNothing) {
  app.data_dir_error = "no data folder";
  auto saved = save_desktop_settings(app, {true, true});
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message.find("no data folder"), std::string::npos);
  EXPECT_TRUE(app.told_desktop_settings.empty());
}

TEST(StartAtLoginEntry, QuotesThePathAsDesktopEntriesAsk) {
  struct entry_case {
    std::string program, exec;
  };
  // A blank calls for quotes, a percent sign is doubled without them. Inside quotes two layers of
  // escaping apply: $ becomes \$ and then \\$, and a single backslash ends up as four.
  const entry_case cases[] = {
      {"/usr/bin/nuonuo-meme", "Exec=/usr/bin/nuonuo-meme --hidden\n"},
      {"/opt/糯糯 表情/nuonuo-meme", "Exec=\"/opt/糯糯 表情/nuonuo-meme\" --hidden\n"},
      {"/opt/100%/meme", "Exec=/opt/100%%/meme --hidden\n"},
      {"/opt/a$b\"c`d\\e/meme", "Exec=\"/opt/a\\\\$b\\\\\"c\\\\`d\\\\\\\\e/meme\" --hidden\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.program);
    auto entry = autostart_entry(c.program);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_NE(entry.value().find(c.exec), std::string::npos) << entry.value();
    EXPECT_EQ(entry.value().rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
  }
  // A line break would end the Exec line early, so such a path gives an error and no entry.
  EXPECT_FALSE(autostart_entry("/opt/new\nline/meme"));
}

TEST(StartAtLoginEntry, RunKeyCommandQuotesThePath) {
  // Here the backslashes stay single, and the argument stands outside the quotes.
  EXPECT_EQ(
      run_key_command("C:\\Users\\糯糯\\AppData\\Local\\Programs\\nuonuo-meme\\nuonuo-meme.exe"),
      "\"C:\\Users\\糯糯\\AppData\\Local\\Programs\\nuonuo-meme\\nuonuo-meme.exe\" --hidden");
}

} // namespace
