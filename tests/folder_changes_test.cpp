/*
 * Checks how raw folder notices are merged into batches, and how the watch_folder command hands a
 * folder to its host. Notices go in through note with a time, due tells when the next batch may
 * leave, and take_due gives that batch as JSON or nothing. Times are passed in, so the tests do
 * not sleep. What is on disk when a batch is taken matters as much as the notices, so tests create
 * the files they expect to see reported. The fixture turns the JSON back into lists of names for
 * comparison.
 */
#include "commands/folder_changes.hpp"

#include "bridge/arguments.hpp"
#include "bridge/command_table.hpp"
#include "core/file_name.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;
using namespace std::chrono_literals;
using kind = folder_notice::kind;
using clock_type = folder_change_batches::clock;

namespace {

folder_notice made(std::string name) {
  return {kind::created, std::move(name), {}};
}
folder_notice gone(std::string name) {
  return {kind::deleted, std::move(name), {}};
}
folder_notice came(std::string name) {
  return {kind::moved_in, std::move(name), {}};
}
folder_notice left(std::string name) {
  return {kind::moved_out, std::move(name), {}};
}
// The old name comes first, then the new one. The other helpers leave the second name empty.
folder_notice moved(std::string from, std::string to) {
  return {kind::renamed, std::move(from), std::move(to)};
}
folder_notice written(std::string name) {
  return {kind::changed, std::move(name), {}};
}

// An event's changes by names, as the page applies them: renames "from>to", removed, added,
// changed.
struct changes {
  std::vector<std::string> renamed, removed, added, changed;
  // Compares the lists element by element, so the order of names counts. An expected value with
  // fewer than four lists leaves the rest empty.
  bool operator==(const changes &) const = default;
};

// Lets googletest print both sides by name when a comparison fails.
std::ostream &operator<<(std::ostream &out, const changes &c) {
  const auto list = [&](const char *label, const std::vector<std::string> &names) {
    out << label << "[";
    for (const auto &name : names)
      out << name << " ";
    out << "] ";
  };
  list("renamed", c.renamed);
  list("removed", c.removed);
  list("added", c.added);
  list("changed", c.changed);
  return out;
}

// Googletest builds a new fixture for each test, so tests share neither folder nor start time.
class FolderChanges : public testing::Test {
protected:
  [[nodiscard]] std::string prefix() const { return folder_prefix(dir.str()); }

  // Cuts the folder off a path after checking that it is there. A path shorter than the prefix
  // makes the second substr throw, which also fails the test.
  [[nodiscard]] std::string name_of(const std::string &path) const {
    EXPECT_EQ(path.substr(0, prefix().size()), prefix());
    return path.substr(prefix().size());
  }

  // The event's detail read back: every path in the folder, every record as the scan makes it.
  [[nodiscard]] changes read(const std::string &detail) const {
    const auto parsed = nlohmann::json::parse(detail);
    EXPECT_EQ(parsed.at("folder"), dir.str());
    // A rename's "from", "removed" and "changed" hold plain paths, while a rename's "to" and
    // "added" hold records. at() throws on an absent key, so a change event must carry all four
    // lists, even empty ones.
    changes c;
    for (const auto &pair : parsed.at("renamed"))
      c.renamed.push_back(name_of(pair.at("from")) + ">" + name_of(pair.at("to").at("path")));
    for (const auto &path : parsed.at("removed"))
      c.removed.push_back(name_of(path));
    for (const auto &record : parsed.at("added")) {
      c.added.push_back(record.at("name"));
      EXPECT_EQ(record.at("path"), prefix() + record.at("name").get<std::string>());
    }
    for (const auto &path : parsed.at("changed"))
      c.changed.push_back(name_of(path));
    return c;
  }

  // Writes a single byte, so what these tests expect rests on names and on what exists, not on
  // decodable pictures. The conversion from UTF-8 keeps Chinese names right on Windows too.
  void put(const std::string &name) { write_file(dir.path() / path_from_utf8(name), "x"); }

  temp_dir dir;
  // The origin for the times passed to note and take_due; the clock is read once and the rest are
  // offsets from it.
  clock_type::time_point t0 = clock_type::now();
};

struct coalesce_case {
  const char *what;
  // Noted in this order, all at the same time.
  std::vector<folder_notice> notices;
  std::vector<std::string> on_disk; // when the batch is sent
  // Left empty, it means that no event is sent at all.
  changes expected;
};

TEST_F(FolderChanges, ABatchSaysWhereEachPictureEnded) {
  // Take the swap: a.png leaves for swap.tmp, b.png becomes a.png, and swap.tmp becomes b.png. The
  // batch follows the picture through the temporary name and reports b.png>a.png and a.png>b.png,
  // without swap.tmp. The disk has the last word: with b.png absent, a rename a.png>b.png turns
  // into the removal of both names. A picture made and gone leaves no trace, but one moved in and
  // gone is reported as removed.
  const coalesce_case cases[] = {
      {"made", {made("a.png")}, {"a.png"}, {{}, {}, {"a.png"}}},
      {"made and removed again", {made("a.png"), gone("a.png")}, {}, {}},
      {"removed", {gone("a.png")}, {}, {{}, {"a.png"}, {}}},
      {"removed and made again: the page keeps its record",
       {gone("a.png"), made("a.png")},
       {"a.png"},
       {{}, {}, {"a.png"}}},
      {"renamed", {moved("a.png", "b.png")}, {"b.png"}, {{"a.png>b.png"}, {}, {}}},
      // b.png may have been there before, replaced by the first rename
      {"renamed twice: one rename from the first name",
       {moved("a.png", "b.png"), moved("b.png", "c.png")},
       {"c.png"},
       {{"a.png>c.png"}, {"b.png"}, {}}},
      {"made, then renamed",
       {made("a.png"), moved("a.png", "b.png")},
       {"b.png"},
       {{}, {}, {"b.png"}}},
      {"renamed, then another made under the old name",
       {moved("a.png", "b.png"), made("a.png")},
       {"a.png", "b.png"},
       {{"a.png>b.png"}, {}, {"a.png"}}},
      {"renamed, then the new name renamed away to another",
       {moved("a.png", "b.png"), made("a.png"), moved("a.png", "c.png")},
       {"b.png", "c.png"},
       {{"a.png>b.png"}, {}, {"c.png"}}},
      {"swapped through a name that is no picture",
       {moved("a.png", "swap.tmp"), moved("b.png", "a.png"), moved("swap.tmp", "b.png")},
       {"a.png", "b.png"},
       {{"b.png>a.png", "a.png>b.png"}, {}, {}}},
      {"moved in and out",
       {came("in.png"), left("out.png")},
       {"in.png"},
       {{}, {"out.png"}, {"in.png"}}},
      {"no picture's extension",
       {made("notes.txt"), gone("old.txt"), made("x.png.zip")},
       {"notes.txt", "x.png.zip"},
       {}},
      {"renamed to a picture's extension",
       {moved("a.txt", "a.png")},
       {"a.png"},
       {{}, {}, {"a.png"}}},
      {"renamed away from a picture's extension",
       {moved("a.png", "a.txt")},
       {"a.txt"},
       {{}, {"a.png"}, {}}},
      {"not UTF-8", {made("bad\xff.png"), gone("bad\xfe.png")}, {}, {}},
      {"made but gone again before the batch left", {made("a.png")}, {}, {}},
      // the page may hold a record of the picture it replaced
      {"moved in but gone again before the batch left", {came("a.png")}, {}, {{}, {"a.png"}, {}}},
      {"renamed but gone again before the batch left",
       {moved("a.png", "b.png")},
       {},
       {{}, {"a.png", "b.png"}, {}}},
      // GIO: CHANGED while written, CHANGES_DONE_HINT when closed; Windows: MODIFIED, often
      {"written: one change however many notices",
       {written("a.png"), written("a.png"), written("a.png")},
       {"a.png"},
       {{}, {}, {}, {"a.png"}}},
      {"made and written: only added, its record read once the batch leaves",
       {made("a.png"), written("a.png"), written("a.png")},
       {"a.png"},
       {{}, {}, {"a.png"}}},
      {"moved in and written", {came("a.png"), written("a.png")}, {"a.png"}, {{}, {}, {"a.png"}}},
      {"written and removed", {written("a.png"), gone("a.png")}, {}, {{}, {"a.png"}, {}}},
      {"written, removed and made again: added",
       {written("a.png"), gone("a.png"), made("a.png")},
       {"a.png"},
       {{}, {}, {"a.png"}}},
      {"renamed and written: renamed, and loaded again",
       {moved("a.png", "b.png"), written("b.png")},
       {"b.png"},
       {{"a.png>b.png"}, {}, {}, {"b.png"}}},
      {"written and renamed: the change goes with the picture",
       {written("a.png"), moved("a.png", "b.png")},
       {"b.png"},
       {{"a.png>b.png"}, {}, {}, {"b.png"}}},
      // b.png may have been there before, replaced by the first rename
      {"written, renamed away and back",
       {written("a.png"), moved("a.png", "b.png"), moved("b.png", "a.png")},
       {"a.png"},
       {{}, {"b.png"}, {}, {"a.png"}}},
      {"another renamed over a written one: the rename's file is not the one written",
       {written("b.png"), moved("a.png", "b.png")},
       {"b.png"},
       {{"a.png>b.png"}, {}, {}}},
      {"saved through a temporary file renamed over it: added again",
       {written("a.png.tmp"), moved("a.png.tmp", "a.png")},
       {"a.png"},
       {{}, {}, {"a.png"}}},
      {"written but gone before the batch left: removed",
       {written("a.png")},
       {},
       {{}, {"a.png"}, {}}},
      {"written, no picture's extension", {written("notes.txt")}, {"notes.txt"}, {}},
      {"removed, then written without being made: nothing to load",
       {gone("a.png"), written("a.png")},
       {},
       {{}, {"a.png"}, {}}},
      {"names in the order first seen",
       {made("c.png"), made("a.png"), gone("z.png"), made("b.png"), made("a.png")},
       {"a.png", "b.png", "c.png"},
       {{}, {"z.png"}, {"c.png", "a.png", "b.png"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the fixture's folder, so files left by the case before would count as
    // present in this one.
    for (const auto &entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    for (const auto &name : c.on_disk)
      put(name);
    folder_change_batches batches(dir.str());
    for (const auto &notice : c.notices)
      batches.note(notice, t0);
    // One second has to be past the default delay, since this batcher is built without settings of
    // its own.
    const auto detail = batches.take_due(t0 + 1s);
    // A batch whose notices cancel out gives no value, rather than an event with four empty lists.
    if (c.expected == changes{}) {
      EXPECT_FALSE(detail) << *detail;
    } else {
      ASSERT_TRUE(detail);
      EXPECT_EQ(read(*detail), c.expected);
    }
    // Holds for the empty cases too: a batch that says nothing must not stay behind and wake the
    // host again.
    EXPECT_FALSE(batches.due());
  }
}

TEST_F(FolderChanges, AFolderUnderAPicturesNameIsLeftOutAsTheScanLeavesIt) {
  fs::create_directory(dir / "holiday.png");
  folder_change_batches batches(dir.str());
  batches.note(made("holiday.png"), t0);
  // The target is a folder, so there is no record to rename to, and what remains is that old.png
  // is gone. The made notice before it adds nothing.
  batches.note(moved("old.png", "holiday.png"), t0);
  const auto detail = batches.take_due(t0 + 1s);
  ASSERT_TRUE(detail);
  EXPECT_EQ(read(*detail), (changes{{}, {"old.png"}, {}}));
}

TEST_F(FolderChanges, AnAddedPictureIsTheScansRecord) {
  // The expected record splits what follows "_taged_" at the underscore into two tags and keeps
  // the full file name as the name.
  const std::string name = "猫_taged_开心_可爱.png";
  put(name);
  put("plain.GIF");
  folder_change_batches batches(dir.str());
  batches.note(made(name), t0);
  // The page has no record under x.txt, so this rename arrives as an addition. The upper-case
  // extension counts as a picture's.
  batches.note(moved("x.txt", "plain.GIF"), t0);
  const auto detail = batches.take_due(t0 + 1s);
  ASSERT_TRUE(detail);
  // ordered_json keeps keys as they were written, so comparing the dumps also checks the order of
  // the keys, which plain json would sort.
  const auto added = nlohmann::ordered_json::parse(*detail).at("added");
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].dump(), nlohmann::ordered_json({{"name", name},
                                                     {"path", prefix() + name},
                                                     {"is_tagged", true},
                                                     {"tags", {"开心", "可爱"}}})
                                 .dump());
  EXPECT_EQ(added[1].dump(), nlohmann::ordered_json({{"name", "plain.GIF"},
                                                     {"path", prefix() + "plain.GIF"},
                                                     {"is_tagged", false},
                                                     {"tags", nlohmann::ordered_json::array()}})
                                 .dump());
}

TEST_F(FolderChanges, ABatchLeavesItsDelayAfterItsFirstNotice) {
  put("a.png");
  put("b.png");
  // The settings are the delay and the size at which a batch is full; two notices stay far below
  // 1000, so the delay alone decides here.
  folder_change_batches batches(dir.str(), {150ms, 1000});
  EXPECT_FALSE(batches.due());
  EXPECT_FALSE(batches.take_due(t0));
  batches.note(made("a.png"), t0);
  EXPECT_EQ(batches.due(), t0 + 150ms);
  batches.note(made("b.png"), t0 + 100ms); // joins, without putting the batch off
  EXPECT_EQ(batches.due(), t0 + 150ms);
  // The limit is inclusive: nothing at 149ms, the batch at 150ms.
  EXPECT_FALSE(batches.take_due(t0 + 149ms));
  const auto detail = batches.take_due(t0 + 150ms);
  ASSERT_TRUE(detail);
  EXPECT_EQ(read(*detail).added, (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_FALSE(batches.due());

  // a notice long after: its own delay; one soon after an event: no sooner than the delay again
  batches.note(gone("a.png"), t0 + 1s);
  EXPECT_EQ(batches.due(), t0 + 1s + 150ms);
  ASSERT_TRUE(batches.take_due(t0 + 1s + 150ms));
  // The last event left at 1.15s, so the next may not leave before 1.3s. This notice's own delay
  // ends at 1.2s + 150ms = 1.35s, and the later of the two holds.
  batches.note(gone("b.png"), t0 + 1s + 200ms);
  EXPECT_EQ(batches.due(), t0 + 1s + 350ms);
}

TEST_F(FolderChanges, ABurstComesAsFullBatchesADelayApartInTheOrderMade) {
  constexpr int pictures = 2500;
  // The files must exist before batches are taken, or the pictures made would be dropped as gone
  // again.
  for (int i = 0; i < pictures; ++i)
    put("p" + std::to_string(i) + ".png");
  folder_change_batches batches(dir.str(), {150ms, 1000});
  std::vector<std::string> arrived;
  std::vector<std::size_t> sizes;
  std::vector<clock_type::duration> sent_at;
  // a host: it takes what is due after each notice, then wakes when the batches say
  const auto take_at = [&](clock_type::time_point now) {
    // Loops because more than one batch may be due at the same moment; a batch taken too early
    // would show up in sent_at.
    while (const auto detail = batches.take_due(now)) {
      const auto c = read(*detail);
      sizes.push_back(c.added.size());
      arrived.insert(arrived.end(), c.added.begin(), c.added.end());
      sent_at.push_back(now - t0);
    }
  };
  for (int i = 0; i < pictures; ++i) {
    // At 40 microseconds apart, the last notice comes at 2499 * 40 = 99.96ms, inside a single
    // delay. Only a full batch can leave during this loop.
    const auto now = t0 + std::chrono::microseconds(i * 40);
    batches.note(made("p" + std::to_string(i) + ".png"), now);
    take_at(now);
  }
  // Jumps straight to the time that due names, and ends when nothing waits. A take_due that gave
  // nothing at that time would keep this loop running forever.
  for (auto next = batches.due(); next; next = batches.due())
    take_at(*next);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1000, 1000, 500}));
  ASSERT_EQ(arrived.size(), std::size_t{pictures});
  // Checks the order of the notices, which differs from sorting by name: p2.png comes before
  // p10.png.
  for (int i = 0; i < pictures; ++i)
    ASSERT_EQ(arrived[i], "p" + std::to_string(i) + ".png");
  // the first full batch at once, the others a delay after the one before
  ASSERT_EQ(sent_at.size(), 3u);
  EXPECT_EQ(sent_at[0], std::chrono::microseconds(999 * 40));
  // The second batch is full at 1999 * 40 = 79.96ms but waits until 39.96 + 150 = 189.96ms. The
  // third follows at 339.96ms, although its own delay from its first notice at 80ms ends at 230ms.
  EXPECT_EQ(sent_at[1], sent_at[0] + 150ms);
  EXPECT_EQ(sent_at[2], sent_at[1] + 150ms);
}

TEST_F(FolderChanges, ABatchThatComesOutEmptyIsPassedOver) {
  put("b.png");
  folder_change_batches batches(dir.str(), {150ms, 2});
  batches.note(made("a.png"), t0);
  batches.note(gone("a.png"), t0);
  batches.note(made("notes.txt"), t0);
  batches.note(made("b.png"), t0); // a second batch: the first is full
  // The empty first batch does not cost a delay: b.png comes out of the same call, not 150ms later
  // as it would after an event that was sent.
  const auto detail = batches.take_due(t0 + 150ms);
  ASSERT_TRUE(detail);
  EXPECT_EQ(read(*detail), (changes{{}, {}, {"b.png"}}));
  EXPECT_FALSE(batches.due());
}

TEST_F(FolderChanges, AWriteToAPictureThatAWaitingBatchNamesJoinsIt) {
  put("a.png");
  put("b.png");
  put("c.png");
  folder_change_batches batches(dir.str(), {150ms, 2});
  batches.note(made("a.png"), t0);
  batches.note(made("b.png"), t0); // full
  batches.note(made("c.png"), t0);
  // a.png already counts as added in the first batch, whose record is read when it leaves, so the
  // write needs no entry. Put into the second batch instead, it would show there as a change
  // beside c.png.
  batches.note(written("a.png"), t0); // a copy's last writes, after the batch filled
  batches.note(written("b.png"), t0);
  const auto first = batches.take_due(t0 + 150ms);
  ASSERT_TRUE(first);
  EXPECT_EQ(read(*first), (changes{{}, {}, {"a.png", "b.png"}}));
  // 300ms is one delay after the first event, the earliest time the second may follow.
  const auto second = batches.take_due(t0 + 300ms);
  ASSERT_TRUE(second);
  EXPECT_EQ(read(*second), (changes{{}, {}, {"c.png"}}));

  // once that batch left, a write is a change of its own
  batches.note(written("a.png"), t0 + 1s);
  const auto later = batches.take_due(t0 + 2s);
  ASSERT_TRUE(later);
  EXPECT_EQ(read(*later), (changes{{}, {}, {}, {"a.png"}}));
}

TEST_F(FolderChanges, AnOverflowDropsWhatWaitsForOneRescan) {
  put("a.png");
  put("b.png");
  // With a size of 1 a batch is full after one picture, so a.png and x.png wait in two separate
  // batches when the overflow comes, and both must go.
  folder_change_batches batches(dir.str(), {150ms, 1});
  batches.note(made("a.png"), t0);
  batches.note(made("x.png"), t0);
  // An overflow concerns the whole folder and carries no names. It is due at its own time, without
  // the delay.
  batches.note({kind::overflow, {}, {}}, t0 + 10ms);
  EXPECT_EQ(batches.due(), t0 + 10ms);
  batches.note(made("b.png"), t0 + 20ms);
  const auto rescan = batches.take_due(t0 + 10ms);
  ASSERT_TRUE(rescan);
  // Compares the whole object, so the event holds the folder and the flag and no lists of changes.
  // a.png is not reported later either: the rescan is what finds it.
  EXPECT_EQ(nlohmann::json::parse(*rescan),
            nlohmann::json({{"folder", dir.str()}, {"rescan", true}}));
  // what came after the loss follows, once the delay has passed
  EXPECT_EQ(batches.due(), t0 + 160ms);
  // The rescan left at 10ms, and 10 + 150 = 160ms. b.png filled its batch at 20ms but still keeps
  // its distance from the event before.
  const auto after = batches.take_due(t0 + 160ms);
  ASSERT_TRUE(after);
  EXPECT_EQ(read(*after), (changes{{}, {}, {"b.png"}}));
}

TEST_F(FolderChanges, WatchFolderChecksTheFolderAndHandsItToTheHost) {
  fake_app_handle app;
  const command *cmd = find_command("watch_folder");
  ASSERT_NE(cmd, nullptr);
  // Runs the command as the bridge would, with JSON arguments and the fake host, which records the
  // folders it is asked to watch.
  const auto run = [&](const nlohmann::json &args) { return cmd->run(args, app); };

  auto watched = run({{"folderPath", dir.str()}});
  ASSERT_TRUE(watched) << watched.error();
  EXPECT_EQ(watched.value(), "null");
  // A null folder is a valid request that ends watching; the host sees it as an empty optional.
  ASSERT_TRUE(run({{"folderPath", nullptr}}));
  EXPECT_EQ(app.watched, (std::vector<std::optional<std::string>>{dir.str(), std::nullopt}));

  // a folder that is not there, or a file: refused, and the watch before stops
  put("a.png");
  // The last path has a zero byte after the real folder's name. Cut there, as a C string would be,
  // it would name an existing folder, so the check has to use the full string. The one-character
  // std::string is needed because a literal "\0x" would end at its first character.
  for (const auto &missing : {path_to_utf8(dir / "gone"), path_to_utf8(dir / "a.png"),
                              dir.str() + std::string(1, '\0') + "x"}) {
    SCOPED_TRACE(missing);
    app.watched.clear();
    auto refused = run({{"folderPath", missing}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Folder does not exist");
    // The refusal still reaches the host as a request to watch nothing, so the page is not left
    // with events from the folder before.
    EXPECT_EQ(app.watched, (std::vector<std::optional<std::string>>{std::nullopt}));
  }

  // The folder itself is fine here; the failure comes from the host, and its message must pass
  // through unchanged.
  app.watch_error = "Failed to watch folder: no room";
  auto failed = run({{"folderPath", dir.str()}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Failed to watch folder: no room");

  // An absent argument and one of the wrong type throw instead of returning an error. Absent is
  // thus not the same as null, which stops the watch.
  EXPECT_THROW((void)run(nlohmann::json::object()), bad_argument);
  EXPECT_THROW((void)run({{"folderPath", 3}}), bad_argument);
}

TEST_F(FolderChanges, WithoutAWindowNothingIsWatched) {
  // meme-cmd's app_handle keeps the default
  struct no_window final : app_handle {
    result<fs::path> app_data_dir() override { return fs::path(); }
    std::optional<std::string> pick_folder(const std::optional<std::string> &) override {
      return std::nullopt;
    }
    void send_event(std::string_view, std::string) override {}
    result<void> start_installer(const installer_file &) override { return {}; }
  } app;
  // The folder exists, so the refusal comes from the host's default and not from the folder check.
  auto watched = find_command("watch_folder")->run({{"folderPath", dir.str()}}, app);
  ASSERT_FALSE(watched);
  EXPECT_EQ(watched.error().message, "no window is open");
}

} // namespace
