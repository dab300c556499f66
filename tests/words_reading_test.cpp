/*
 * Checks the background reading of words in a folder's pictures, with a fake reader in place of a
 * real engine. A words_reading takes pictures from the folder's facts, passes each to the reader,
 * stores the text back in the facts and reports progress to a sink. The tests watch all three
 * ends: the stored words, the reports and the count of reads by name. File changes are announced
 * by hand, by a note to the watch followed by check_noticed.
 */
#include "commands/folder_changes.hpp"
#include "commands/folder_facts.hpp"
#include "commands/picture_words.hpp"
#include "commands/words_reading.hpp"
#include "core/file_name.hpp"
#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

using namespace meme;
using namespace meme::testing_support;
namespace fs = std::filesystem;

namespace {

// A reader that "reads" a file's own bytes: a file holding "no words" shows none, one holding
// "broken" cannot be read. Each read is counted by name.
struct fake_reader {
  // Guards reads, which is filled by the reading's work while the test's own thread goes on.
  std::mutex mutex;
  std::map<std::string, int> reads;
  // Called without the lock, so it has to be set before a words_reading starts.
  std::function<void(const std::string &path)> while_reading;

  // Both lambdas hold this, so the fake must outlive any reading made from it; the tests declare
  // it first.
  words_reader_maker maker() {
    return [this] {
      return [this](const std::string &path) -> result<std::string> {
        {
          std::lock_guard held(mutex);
          ++reads[std::string(fs::path(path).filename().string())];
        }
        if (while_reading)
          while_reading(path);
        // Read after the hook, so a file rewritten by while_reading already gives its new bytes
        // here.
        const std::string bytes = read_file(path);
        if (bytes == "broken")
          return fail("not a picture");
        return bytes == "no words" ? std::string() : bytes;
      };
    };
  }
  // A name never read gives 0, as operator[] adds a zero entry.
  int reads_of(const std::string &name) {
    std::lock_guard held(mutex);
    return reads[name];
  }
};

struct events {
  std::mutex mutex;
  std::vector<words_progress> seen;
  words_reading::sink sink() {
    return [this](const words_progress &p) {
      std::lock_guard held(mutex);
      seen.push_back(p);
    };
  }
  // Joins the reports by file name; a later text for the same name replaces the earlier one.
  std::map<std::string, std::string> readings() {
    std::lock_guard held(mutex);
    std::map<std::string, std::string> all;
    for (const auto &p : seen)
      for (const auto &r : p.readings)
        all[std::string(fs::path(r.file_path).filename().string())] = r.text;
    return all;
  }
  words_progress last() {
    std::lock_guard held(mutex);
    return seen.empty() ? words_progress{} : seen.back();
  }
};

// Keeps two answers apart: nullopt when no words are recorded for the file as it is now, and an
// empty string when it was read and showed none.
std::optional<std::string> words_in(picture_facts_index &facts, const temp_dir &dir,
                                    const std::string &name) {
  const auto id = identity_of_target(join_name(dir.str(), name));
  const auto f = id ? facts.facts_of(name, *id) : std::nullopt;
  return f ? f->words : std::nullopt;
}

} // namespace

TEST(WordsReading, ReadsEachPictureOnceAndKeepsWhatItShows) {
  temp_dir dir;
  write_file(dir / "a.png", "我太难了");
  write_file(dir / "b.jpg", "no words");
  write_file(dir / "c.gif", "broken");
  write_file(dir / "notes.txt", "not a picture's name");
  auto facts = open_folder_facts(dir.str(), std::nullopt);
  folder_change_batches watch(dir.str());
  fake_reader reader;
  events sent;
  {
    // The inner scope ends this reading, so the one below starts anew with only the facts in
    // common.
    words_reading reading(facts, reader.maker(), sent.sink(), 2, std::chrono::milliseconds(5));
    reading.wait_done();
  }
  EXPECT_EQ(sent.readings(), (std::map<std::string, std::string>{{"a.png", "我太难了"}}));
  // notes.txt is not counted, while the unreadable c.gif counts as done like the others.
  EXPECT_EQ(sent.last().done, 3u);
  EXPECT_EQ(sent.last().total, 3u);
  EXPECT_EQ(words_in(*facts, dir, "a.png"), "我太难了");
  EXPECT_EQ(words_in(*facts, dir, "b.jpg"), "") << "read: none";
  EXPECT_EQ(words_in(*facts, dir, "c.gif"), "") << "no picture: none either";

  // a second reading reads nothing again; a picture that comes meanwhile is read as it comes
  words_reading again(facts, reader.maker(), sent.sink(), 2, std::chrono::milliseconds(5));
  again.wait_done();
  write_file(dir / "d.webp", "你礼貌吗");
  // The file must exist before it is announced, since check_noticed acts on the notice.
  watch.note({folder_notice::kind::created, "d.webp", {}}, folder_change_batches::clock::now());
  facts->check_noticed();
  // Polls for at most 400 times 5 ms, about two seconds, because the new picture is read in the
  // background.
  for (int i = 0; i < 400 && words_in(*facts, dir, "d.webp") != "你礼貌吗"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(words_in(*facts, dir, "d.webp"), "你礼貌吗");
  for (const char *name : {"a.png", "b.jpg", "c.gif", "d.webp"})
    EXPECT_EQ(reader.reads_of(name), 1) << name;
}

// The first read already returns the new text, yet two reads are expected: a reading during which
// the file changed is not settled for.
TEST(WordsReading, APictureWrittenWhileItIsReadIsReadAgain) {
  temp_dir dir;
  write_file(dir / "a.png", "旧的字");
  auto facts = open_folder_facts(dir.str(), std::nullopt);
  folder_change_batches watch(dir.str());
  fake_reader reader;
  std::atomic<bool> once{true};
  reader.while_reading = [&](const std::string &path) {
    // True only for the first read; otherwise each read would rewrite the file and call for
    // another.
    if (once.exchange(false)) {
      write_file(path, "新的字 longer");
      watch.note({folder_notice::kind::changed, "a.png", {}}, folder_change_batches::clock::now());
      facts->check_noticed();
    }
  };
  events sent;
  words_reading reading(facts, reader.maker(), sent.sink(), 1, std::chrono::milliseconds(5));
  for (int i = 0; i < 400 && words_in(*facts, dir, "a.png") != "新的字 longer"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(words_in(*facts, dir, "a.png"), "新的字 longer");
  EXPECT_EQ(reader.reads_of("a.png"), 2);
}

TEST(WordsReading, TheCommandAnswersWhatIsKnownAndTheStopIsSaid) {
  temp_dir dir;
  write_file(dir / "a.png", "开心");
  write_file(dir / "b.png", "no words");
  fake_app_handle app(dir / "data");
  auto facts = open_folder_facts(app, dir.str());
  folder_change_batches watch(dir.str());
  facts->wait_idle();
  // Makes a.png known beforehand, so the command can answer it at once and the reader is never
  // asked for it.
  facts->set_words("a.png", *identity_of_target(join_name(dir.str(), "a.png")), "开心");
  fake_reader reader;
  auto known = picture_words(app, dir.str(), reader.maker());
  ASSERT_TRUE(known);
  ASSERT_EQ(known.value().readings.size(), 1u);
  EXPECT_EQ(known.value().readings[0].file_path, join_name(dir.str(), "a.png"));
  EXPECT_EQ(known.value().readings[0].text, "开心");
  // Only a.png counts as done in the answer; b.png is still to be read.
  EXPECT_EQ(known.value().done, 1u);
  EXPECT_EQ(known.value().total, 2u);
  // Stops the reading before app.events is looked at, so that the last event is the one that says
  // stopped.
  stop_reading_words();
  ASSERT_FALSE(app.events.empty());
  const auto last = nlohmann::json::parse(app.events.back().second);
  EXPECT_EQ(app.events.back().first, picture_words_event);
  EXPECT_EQ(last["folder"], dir.str());
  EXPECT_EQ(last["stopped"], true);
  EXPECT_EQ(reader.reads_of("a.png"), 0);

  EXPECT_FALSE(picture_words(app, join_name(dir.str(), "missing"), reader.maker()));
}
