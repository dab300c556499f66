#include "host/gtk/folder_watch.hpp"

#include "core/native_path.hpp"
#include "temp_dir.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;
using namespace std::chrono_literals;

namespace {

// A folder the test makes inside its temporary one.
struct folder_in {
  explicit folder_in(fs::path p) : m_path(std::move(p)) { fs::create_directory(m_path); }
  [[nodiscard]] const fs::path &path() const { return m_path; }
  [[nodiscard]] std::string str() const { return path_to_utf8(m_path); }
  fs::path operator/(std::string_view name) const { return m_path / path_from_utf8(name); }
  fs::path m_path;
};

class FolderWatch : public testing::Test {
protected:
  // Turns the main context until `done` holds; a generous limit only keeps a fault from hanging.
  template <typename F> bool pump_until(F done, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Turns the main context for a while, for what must not arrive.
  void pump_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
  }

  [[nodiscard]] std::vector<nlohmann::json> of_folder(const fs::path &folder) const {
    std::vector<nlohmann::json> found;
    for (const auto &e : events)
      if (e.at("folder") == path_to_utf8(folder))
        found.push_back(e);
    return found;
  }

  // Names in the "added", "removed" and "renamed" ("from>to") lists of all events so far.
  [[nodiscard]] std::set<std::string> listed(const char *key) const {
    std::set<std::string> names;
    for (const auto &e : events) {
      if (!e.contains(key))
        continue;
      for (const auto &item : e.at(key)) {
        if (std::string(key) == "added")
          names.insert(item.at("name"));
        else if (std::string(key) == "removed")
          names.insert(fs::path(item.get<std::string>()).filename().string());
        else
          names.insert(fs::path(item.at("from").get<std::string>()).filename().string() + ">" +
                       item.at("to").at("name").get<std::string>());
      }
    }
    return names;
  }

  temp_dir root;
  folder_in dir{root.path() / "watched"};
  std::vector<nlohmann::json> events;
  host::folder_watch watch{
      [this](std::string detail) { events.push_back(nlohmann::json::parse(detail)); }};
};

TEST_F(FolderWatch, PicturesAddedRemovedAndRenamedByAnotherProgramArrive) {
  write_file(dir / "old.png", "x");
  write_file(dir / "gone.gif", "x");
  ASSERT_TRUE(watch.watch(dir.str()));

  write_file(dir / "new_taged_猫.png", "x");
  write_file(dir / "notes.txt", "x");
  fs::remove(dir / "gone.gif");
  fs::rename(dir / "old.png", dir / "renamed.png");
  fs::create_directory(dir / "folder.png");
  ASSERT_TRUE(pump_until([&] {
    return listed("renamed").size() == 1 && listed("removed").size() == 1 &&
           listed("added").size() == 1;
  }));
  pump_for(400ms);
  EXPECT_EQ(listed("added"), (std::set<std::string>{"new_taged_猫.png"}));
  EXPECT_EQ(listed("removed"), (std::set<std::string>{"gone.gif"}));
  EXPECT_EQ(listed("renamed"), (std::set<std::string>{"old.png>renamed.png"}));
  for (const auto &e : events) {
    EXPECT_EQ(e.at("folder"), dir.str());
    for (const auto &record : e.at("added"))
      EXPECT_EQ(record.at("tags"), nlohmann::json({"猫"}));
  }

  // moved in from another folder and out to it
  const fs::path other = root / "other";
  fs::create_directory(other);
  write_file(other / "in.webp", "x");
  fs::rename(other / "in.webp", dir / "in.webp");
  fs::rename(dir / "renamed.png", other / "renamed.png");
  ASSERT_TRUE(pump_until([&] {
    return listed("added").contains("in.webp") && listed("removed").contains("renamed.png");
  }));
}

TEST_F(FolderWatch, APictureWrittenInChunksArrivesAddedThenChanged) {
  write_file(dir / "edited.png", "old");
  ASSERT_TRUE(watch.watch(dir.str()));
  {
    // a slow copy: the first batch goes out while the file is still being written
    std::ofstream out(dir / "slow.png", std::ios::binary);
    for (int chunk = 0; chunk < 3; ++chunk) {
      out << std::string(4096, 'x') << std::flush;
      pump_for(300ms);
    }
  }
  write_file(dir / "edited.png", "saved over by an editor");
  const auto changed = [&](std::size_t from, const std::string &name) {
    for (std::size_t i = from; i < events.size(); ++i)
      for (const auto &path : events[i].value("changed", nlohmann::json::array()))
        if (fs::path(path.get<std::string>()).filename() == name)
          return true;
    return false;
  };
  ASSERT_TRUE(pump_until([&] { return changed(0, "slow.png") && changed(0, "edited.png"); }));
  std::size_t added_at = events.size();
  for (std::size_t i = 0; i < events.size() && added_at == events.size(); ++i)
    for (const auto &record : events[i].at("added"))
      if (record.at("name") == "slow.png")
        added_at = i;
  ASSERT_LT(added_at, events.size());
  // a later batch than the one that adds it makes the page load it again
  EXPECT_TRUE(changed(added_at + 1, "slow.png"));
  EXPECT_FALSE(listed("added").contains("edited.png"));
}

TEST_F(FolderWatch, AnotherFolderOrNoneStopsTheFolderBefore) {
  const fs::path second = root / "second";
  fs::create_directory(second);
  ASSERT_TRUE(watch.watch(dir.str()));
  write_file(dir / "first.png", "x");
  ASSERT_TRUE(watch.watch(path_to_utf8(second))); // before the first batch went out: it is dropped
  write_file(second / "second.png", "x");
  write_file(dir / "late.png", "x");
  ASSERT_TRUE(pump_until([&] { return !of_folder(second).empty(); }));
  pump_for(400ms);
  EXPECT_EQ(listed("added"), (std::set<std::string>{"second.png"}));
  EXPECT_TRUE(of_folder(dir.path()).empty());

  ASSERT_TRUE(watch.watch(std::nullopt));
  events.clear();
  write_file(second / "after.png", "x");
  pump_for(400ms);
  EXPECT_TRUE(events.empty());

  // and again, as the page does after each folder it chose
  ASSERT_TRUE(watch.watch(path_to_utf8(second)));
  write_file(second / "again.png", "x");
  ASSERT_TRUE(pump_until([&] { return listed("added").contains("again.png"); }));
}

TEST_F(FolderWatch, TheFolderItselfGoneAsksForARescan) {
  write_file(dir / "a.png", "x");
  ASSERT_TRUE(watch.watch(dir.str()));
  fs::remove_all(dir.path());
  ASSERT_TRUE(pump_until([&] { return !events.empty() && events.back().contains("rescan"); }));
  EXPECT_EQ(events.back(), nlohmann::json({{"folder", dir.str()}, {"rescan", true}}));
}

TEST_F(FolderWatch, ACopyOfFiveThousandPicturesArrivesInAFewFullBatches) {
  constexpr int pictures = 5000;
  const fs::path source = root / "source";
  fs::create_directory(source);
  for (int i = 0; i < pictures; ++i)
    write_file(source / ("p" + std::to_string(i) + ".png"), "x");
  ASSERT_TRUE(watch.watch(dir.str()));
  for (int i = 0; i < pictures; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    fs::copy_file(source / name, dir / name);
    if (i % 500 == 0)
      g_main_context_iteration(nullptr, FALSE); // the window's loop turns while the copy runs
  }
  std::size_t arrived = 0;
  ASSERT_TRUE(pump_until([&] {
    arrived = 0;
    for (const auto &e : events)
      arrived += e.at("added").size();
    return arrived >= pictures;
  }));
  pump_for(400ms);
  EXPECT_EQ(listed("added").size(), std::size_t{pictures});
  std::size_t total = 0;
  for (const auto &e : events) {
    EXPECT_LE(e.at("added").size(), 1000u);
    total += e.at("added").size();
  }
  EXPECT_EQ(total, std::size_t{pictures}); // each once
  EXPECT_LE(events.size(), 10u);
}

// A slow network folder: each check of an entry on disk waits until the test lets it go. The checks
// run off the window's loop, which turns meanwhile; the events come afterwards, in order.
TEST_F(FolderWatch, ASlowDiskIsReadOffTheWindowsLoopAndItsEventsKeepTheirOrder) {
  std::atomic<bool> disk_answers = false;
  std::atomic<int> checks = 0;
  std::atomic<bool> checked_on_the_loop = false;
  const auto loop_thread = std::this_thread::get_id();
  host::folder_watch slow_watch(
      [this](std::string detail) { events.push_back(nlohmann::json::parse(detail)); }, {},
      [&](const std::string &path) {
        ++checks;
        if (std::this_thread::get_id() == loop_thread)
          checked_on_the_loop = true;
        // bounded, so that a check on the loop itself cannot hang the test
        for (int waited = 0; !disk_answers && waited < 5000; ++waited)
          std::this_thread::sleep_for(1ms);
        return fs::exists(path_from_utf8(path));
      });
  ASSERT_TRUE(slow_watch.watch(dir.str()));
  write_file(dir / "first.png", "x");
  ASSERT_TRUE(pump_until([&] { return checks > 0; }));
  bool loop_turned = false;
  g_idle_add(
      [](gpointer flag) {
        *static_cast<bool *>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &loop_turned);
  write_file(dir / "second.png", "x");
  pump_for(400ms); // the second batch falls due while the first is still being read
  EXPECT_FALSE(checked_on_the_loop);
  EXPECT_TRUE(loop_turned);
  EXPECT_TRUE(events.empty());

  disk_answers = true;
  ASSERT_TRUE(pump_until([&] { return events.size() == 2; }));
  EXPECT_EQ(events[0].at("added").at(0).at("name"), "first.png");
  EXPECT_EQ(events[1].at("added").at(0).at("name"), "second.png");
  EXPECT_EQ(events[0].at("added").size() + events[1].at("added").size(), 2u);
}

} // namespace
