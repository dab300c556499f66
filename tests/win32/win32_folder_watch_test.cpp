// The live folder on Windows: ReadDirectoryChangesW's records read into notices, and the watch's
// thread started, switched and stopped against a real folder.
#include "host/win32/folder_watch.hpp"

#include "core/native_path.hpp"
#include "core/win32/utf16.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;
using namespace std::chrono_literals;
using kind = folder_notice::kind;
using host::read_notify_records;

namespace {

struct record {
  DWORD action;
  std::wstring name;
};

// A buffer as ReadDirectoryChangesW fills it: DWORD-aligned records, the last with offset 0.
std::vector<unsigned char> buffer_of(const std::vector<record> &records) {
  std::vector<unsigned char> bytes;
  constexpr std::size_t header = offsetof(FILE_NOTIFY_INFORMATION, FileName);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::size_t name_bytes = records[i].name.size() * sizeof(WCHAR);
    const std::size_t size = (header + name_bytes + 3) / 4 * 4;
    FILE_NOTIFY_INFORMATION info{};
    info.NextEntryOffset = i + 1 == records.size() ? 0 : static_cast<DWORD>(size);
    info.Action = records[i].action;
    info.FileNameLength = static_cast<DWORD>(name_bytes);
    const std::size_t at = bytes.size();
    bytes.resize(at + size);
    std::memcpy(bytes.data() + at, &info, header);
    std::memcpy(bytes.data() + at + header, records[i].name.data(), name_bytes);
  }
  return bytes;
}

std::string text_of(const std::vector<folder_notice> &notices) {
  std::string text;
  for (const auto &n : notices) {
    static const char *const kinds[] = {"made",  "gone",    "in",      "out",
                                        "moved", "changed", "overflow"};
    text += std::string(kinds[static_cast<int>(n.what)]) + " " + n.name;
    if (n.what == kind::renamed)
      text += ">" + n.new_name;
    text += "; ";
  }
  return text;
}

TEST(ReadNotifyRecords, EachRecordBecomesANotice) {
  struct notify_case {
    const char *what;
    std::vector<record> records;
    std::string notices;
  };
  const notify_case cases[] = {
      {"made and removed",
       {{FILE_ACTION_ADDED, L"a.png"}, {FILE_ACTION_REMOVED, L"b.png"}},
       "made a.png; gone b.png; "},
      {"a rename: the old name, then the new",
       {{FILE_ACTION_RENAMED_OLD_NAME, L"a.png"},
        {FILE_ACTION_RENAMED_NEW_NAME, L"猫_taged_开心.png"}},
       "moved a.png>猫_taged_开心.png; "},
      {"a new name alone came from another folder",
       {{FILE_ACTION_RENAMED_NEW_NAME, L"in.png"}},
       "in in.png; "},
      {"an old name not followed by its new one left",
       {{FILE_ACTION_RENAMED_OLD_NAME, L"a.png"}, {FILE_ACTION_ADDED, L"b.png"}},
       "out a.png; made b.png; "},
      {"a write: one notice per record, the batches keep one",
       {{FILE_ACTION_MODIFIED, L"a.png"},
        {FILE_ACTION_MODIFIED, L"a.png"},
        {FILE_ACTION_ADDED, L"b.png"}},
       "changed a.png; changed a.png; made b.png; "},
      {"an old name followed by a write left",
       {{FILE_ACTION_RENAMED_OLD_NAME, L"a.png"}, {FILE_ACTION_MODIFIED, L"b.png"}},
       "out a.png; changed b.png; "},
      {"a name with an unpaired surrogate is no UTF-8 text",
       {{FILE_ACTION_ADDED, std::wstring(L"x") + wchar_t(0xD800) + L".png"}},
       "made \xff; "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = buffer_of(c.records);
    std::optional<std::string> pending;
    EXPECT_EQ(text_of(read_notify_records(bytes.data(), bytes.size(), pending)), c.notices);
    EXPECT_FALSE(pending);
  }
}

TEST(ReadNotifyRecords, ARenameSplitBetweenTwoBuffersIsOneRename) {
  const auto first =
      buffer_of({{FILE_ACTION_ADDED, L"a.png"}, {FILE_ACTION_RENAMED_OLD_NAME, L"b.png"}});
  const auto second = buffer_of({{FILE_ACTION_RENAMED_NEW_NAME, L"c.png"}});
  std::optional<std::string> pending;
  EXPECT_EQ(text_of(read_notify_records(first.data(), first.size(), pending)), "made a.png; ");
  EXPECT_EQ(pending, "b.png");
  EXPECT_EQ(text_of(read_notify_records(second.data(), second.size(), pending)),
            "moved b.png>c.png; ");
  EXPECT_FALSE(pending);
}

TEST(ReadNotifyRecords, AMalformedRecordEndsTheReading) {
  auto bytes = buffer_of({{FILE_ACTION_ADDED, L"a.png"}, {FILE_ACTION_ADDED, L"b.png"}});
  std::optional<std::string> pending;
  // cut in the middle of the second name
  EXPECT_EQ(text_of(read_notify_records(bytes.data(), bytes.size() - 4, pending)), "made a.png; ");
  EXPECT_EQ(text_of(read_notify_records(bytes.data(), 6, pending)), "");
  // a name length that is no whole number of UTF-16 units
  bytes[offsetof(FILE_NOTIFY_INFORMATION, FileNameLength)] = 3;
  EXPECT_EQ(text_of(read_notify_records(bytes.data(), bytes.size(), pending)), "");
}

class Win32FolderWatch : public testing::Test {
protected:
  Win32FolderWatch() {
    fs::create_directory(folder);
    fs::create_directory(other);
  }

  // Waits for `done` over the events so far; the limit only keeps a fault from hanging.
  template <typename F> bool wait_until(F done, std::chrono::seconds limit = 30s) {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, limit, [&] { return done(m_events); });
  }

  std::vector<nlohmann::json> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

  static std::set<std::string> added(const std::vector<nlohmann::json> &events) {
    std::set<std::string> names;
    for (const auto &e : events)
      if (e.contains("added"))
        for (const auto &r : e.at("added"))
          names.insert(r.at("name"));
    return names;
  }

  static bool has(const std::vector<nlohmann::json> &events, const char *key,
                  const std::string &path) {
    for (const auto &e : events)
      if (e.contains(key))
        for (const auto &item : e.at(key))
          if ((item.is_string() && item == path) ||
              (item.is_object() && item.contains("from") && item.at("from") == path))
            return true;
    return false;
  }

  std::string path_in(const fs::path &dir, std::string_view name) {
    return path_to_utf8(dir) + "\\" + std::string(name);
  }

  void put(const fs::path &dir, std::string_view name) {
    write_file(dir / path_from_utf8(name), "x");
  }

  temp_dir root;
  fs::path folder = root / "watched";
  fs::path other = root / "other";
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<nlohmann::json> m_events;
  std::vector<std::chrono::steady_clock::time_point> m_sent_at;
  host::folder_watch watch{[this](std::string detail) {
    {
      std::lock_guard lock(m_mutex);
      m_events.push_back(nlohmann::json::parse(detail));
      m_sent_at.push_back(std::chrono::steady_clock::now());
    }
    m_arrived.notify_all();
  }};
};

TEST_F(Win32FolderWatch, PicturesAddedRemovedAndRenamedByAnotherProgramArrive) {
  put(folder, "old.png");
  put(folder, "gone.gif");
  ASSERT_TRUE(watch.watch(path_to_utf8(folder)));
  put(folder, "新_taged_猫.png");
  put(folder, "notes.txt");
  fs::remove(folder / "gone.gif");
  fs::rename(folder / "old.png", folder / "renamed.png");
  ASSERT_TRUE(wait_until([&](const auto &e) {
    return added(e).contains("新_taged_猫.png") && has(e, "removed", path_in(folder, "gone.gif")) &&
           has(e, "renamed", path_in(folder, "old.png"));
  }));
  for (const auto &e : events())
    EXPECT_EQ(e.at("folder"), path_to_utf8(folder));
  EXPECT_EQ(added(events()), (std::set<std::string>{"新_taged_猫.png"}));

  put(other, "in.webp");
  fs::rename(other / "in.webp", folder / "in.webp");
  fs::rename(folder / "renamed.png", other / "renamed.png");
  ASSERT_TRUE(wait_until([&](const auto &e) {
    return added(e).contains("in.webp") && has(e, "removed", path_in(folder, "renamed.png"));
  }));
}

TEST_F(Win32FolderWatch, APictureWrittenInChunksOrSavedOverArrivesChanged) {
  put(folder, "edited.png");
  ASSERT_TRUE(watch.watch(path_to_utf8(folder)));
  {
    // a slow copy: the first batch goes out while the file is still being written
    std::ofstream out(folder / "slow.png", std::ios::binary);
    for (int chunk = 0; chunk < 3; ++chunk) {
      out << std::string(4096, 'x') << std::flush;
      std::this_thread::sleep_for(300ms);
    }
  }
  write_file(folder / "edited.png", "saved over by an editor");
  const std::string slow = path_in(folder, "slow.png");
  const std::string edited = path_in(folder, "edited.png");
  ASSERT_TRUE(wait_until([&](const auto &e) {
    return added(e).contains("slow.png") && has(e, "changed", slow) && has(e, "changed", edited);
  }));
  // the change of the new picture comes in a batch after the one that added it
  const auto all = events();
  std::size_t added_at = all.size();
  for (std::size_t i = 0; i < all.size() && added_at == all.size(); ++i)
    if (added(std::vector{all[i]}).contains("slow.png"))
      added_at = i;
  ASSERT_LT(added_at, all.size());
  EXPECT_TRUE(has(std::vector(all.begin() + static_cast<std::ptrdiff_t>(added_at) + 1, all.end()),
                  "changed", slow));
  EXPECT_FALSE(added(all).contains("edited.png"));
  for (const auto &e : all) { // one change per name and batch
    const auto &changed = e.value("changed", nlohmann::json::array());
    EXPECT_EQ(std::set<std::string>(changed.begin(), changed.end()).size(), changed.size());
  }
}

TEST_F(Win32FolderWatch, AnotherFolderOrNoneEndsTheWatchBefore) {
  ASSERT_TRUE(watch.watch(path_to_utf8(folder)));
  ASSERT_TRUE(watch.watch(path_to_utf8(other)));
  put(folder, "first.png");
  put(other, "second.png");
  ASSERT_TRUE(wait_until([&](const auto &e) { return added(e).contains("second.png"); }));
  ASSERT_TRUE(watch.watch(std::nullopt));
  put(other, "after.png");
  std::this_thread::sleep_for(500ms); // nothing may come of it
  for (const auto &e : events())
    EXPECT_EQ(e.at("folder"), path_to_utf8(other));
  EXPECT_EQ(added(events()), (std::set<std::string>{"second.png"}));

  // and watched again, as the page does after each scan of another folder
  ASSERT_TRUE(watch.watch(path_to_utf8(folder)));
  put(folder, "again.png");
  ASSERT_TRUE(wait_until([&](const auto &e) { return added(e).contains("again.png"); }));
}

TEST_F(Win32FolderWatch, AFolderThatIsNotThereIsRefusedWithTheSystemsCode) {
  auto watched = watch.watch(path_to_utf8(root / "missing"));
  ASSERT_FALSE(watched);
  EXPECT_TRUE(watched.error().code == ERROR_FILE_NOT_FOUND ||
              watched.error().code == ERROR_PATH_NOT_FOUND)
      << watched.error().code;
  EXPECT_EQ(watched.error().message.rfind("Failed to watch folder: ", 0), 0u);
}

TEST_F(Win32FolderWatch, AWatchEndsWhileItsChangesWait) {
  // destroyed with a batch not yet due and the thread waiting: it ends, nothing is sent after
  auto watch = std::make_unique<host::folder_watch>(
      [this](std::string detail) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(nlohmann::json::parse(detail));
      },
      batch_limits{10s, 1000});
  ASSERT_TRUE(watch->watch(path_to_utf8(folder)));
  put(folder, "a.png");
  std::this_thread::sleep_for(200ms);
  watch.reset();
  EXPECT_TRUE(events().empty());
}

// Moved away rather than deleted: Wine keeps a deleted folder until its last handle closes, so
// only the move can be seen there.
TEST_F(Win32FolderWatch, TheFolderMovedAwayAsksForOneRescan) {
  ASSERT_TRUE(watch.watch(path_to_utf8(folder)));
  fs::rename(folder, root / "moved");
  ASSERT_TRUE(wait_until([&](const auto &e) { return !e.empty() && e.back().contains("rescan"); }));
  std::this_thread::sleep_for(1500ms); // and no second one
  const auto all = events();
  EXPECT_EQ(all.back(), nlohmann::json({{"folder", path_to_utf8(folder)}, {"rescan", true}}));
  EXPECT_EQ(all.size(), 1u);
}

TEST_F(Win32FolderWatch, ACopyOfFiveThousandPicturesArrivesOrAsksForARescan) {
  constexpr int pictures = 5000;
  for (int i = 0; i < pictures; ++i)
    put(other, "p" + std::to_string(i) + ".png");
  ASSERT_TRUE(watch.watch(path_to_utf8(folder)));
  for (int i = 0; i < pictures; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    fs::copy_file(other / name, folder / name);
  }
  const auto complete = [&](const auto &e) {
    for (const auto &one : e)
      if (one.contains("rescan"))
        return true;
    return added(e).size() == std::size_t{pictures};
  };
  ASSERT_TRUE(wait_until(complete, 120s));
  std::this_thread::sleep_for(500ms);
  const auto all = events();
  std::size_t total = 0;
  bool rescan = false;
  for (const auto &e : all) {
    rescan = rescan || e.contains("rescan");
    if (e.contains("added")) {
      EXPECT_LE(e.at("added").size(), 1000u);
      total += e.at("added").size();
    }
  }
  if (rescan)
    EXPECT_LE(total, std::size_t{pictures}); // none twice
  else
    EXPECT_EQ(total, std::size_t{pictures});
  // the page gets time to draw between two events, however fast the copy
  std::lock_guard lock(m_mutex);
  for (std::size_t i = 1; i < m_sent_at.size(); ++i)
    EXPECT_GE(m_sent_at[i] - m_sent_at[i - 1], 100ms) << i;
}

} // namespace
