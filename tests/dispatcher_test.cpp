/*
 * Drives the dispatcher as the page does, with a JSON request in and one reply out, and also
 * through its direct entry for callers outside the page. Commands run on a pool of worker threads,
 * so the tests wait on promises for replies and use gates to hold a command at a known point. The
 * scripted app stands in for the host: it counts requests for the data folder, which shows whether
 * a body ran, and its folder chooser blocks or throws on demand. Real files in a temporary folder
 * show what the commands did.
 */
#include "bridge/command_table.hpp"
#include "bridge/dispatcher.hpp"
#include "commands/app_version.hpp"
#include "core/file_identity.hpp"
#include "core/native_path.hpp"
#include "core/path_style.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

// A one-shot signal. Not std::binary_semaphore: mingw's GCC 12 library can lose its wake-up,
// and the waiting test then never ends under Wine.
class gate {
public:
  // The flag is set under the lock, so a waiter cannot miss it between its check and its sleep.
  // The lock is left before the notification, so the thread woken need not wait for it again.
  void release() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_changed.notify_all();
  }
  // The condition is checked before sleeping, so a release that came first is not lost, and a
  // false wake-up goes back to sleep. Taking the signal closes the gate again: one release lets
  // one acquire through, and two releases in a row count as one.
  void acquire() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_open; });
    m_open = false;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_open = false;
};

// Counts what commands ask of it; the folder chooser waits until the test lets it answer.
class scripted_app final : public app_handle {
public:
  explicit scripted_app(fs::path dir) : m_dir(std::move(dir)) {}

  result<fs::path> app_data_dir() override {
    ++data_dir_calls;
    return m_dir;
  }
  // Runs on a worker. The first gate tells the test that the worker is held here; the second holds
  // it until the test allows an answer. A test that opens the chooser must release
  // chooser_may_close, or the worker stays blocked.
  std::optional<std::string> pick_folder(const std::optional<std::string> &) override {
    chooser_open.release();
    chooser_may_close.acquire();
    if (chooser_throws)
      throw std::runtime_error("chooser exploded");
    return "/chosen";
  }
  void send_event(std::string_view, std::string) override {}
  result<void> start_installer(const installer_file &) override { return {}; }

  // Atomic, because bodies on several workers may raise it while the test's thread reads it.
  std::atomic<int> data_dir_calls = 0;
  gate chooser_open;
  gate chooser_may_close;
  // A plain bool: a test sets it before dispatching the command that reads it.
  bool chooser_throws = false;

private:
  fs::path m_dir;
};

class Dispatcher : public testing::Test {
protected:
  // Sends one request as the page does and waits for its reply.
  reply call(const std::string &request) {
    // The callback refers to this local promise from a worker thread; waiting for the reply before
    // returning keeps it alive until the value is set.
    std::promise<reply> answered;
    bridge.dispatch_request(request, [&](reply r) { answered.set_value(std::move(r)); });
    return answered.get_future().get();
  }

  // The order of declaration matters: the app is built from the folder, and the bridge from the
  // app and the pool. Destruction runs the other way, so the bridge goes before what it refers to.
  temp_dir dir;
  scripted_app app{dir / "appdata"};
  worker_pool pool{4};
  dispatcher bridge{app, pool};
};

} // namespace

TEST_F(Dispatcher, UnknownNamesAreRefusedWithoutRunningABody) {
  // Near misses of real names: a missing letter, a capital, nothing at all, a trailing blank. The
  // match has to be exact.
  for (const char *name :
       {"load_setting", "Load_settings", "load_Settings", "", "load_settings "}) {
    SCOPED_TRACE(name);
    // The direct entry reports an unknown name by returning false and must not call back; the
    // page's entry has to answer, so the same name becomes an error reply there.
    EXPECT_FALSE(bridge.dispatch(name, nlohmann::json::object(), [](reply) { FAIL(); }));
    auto r = call(nlohmann::json{{"cmd", name}, {"args", nlohmann::json::object()}}.dump());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "command " + std::string(name) + " not found");
  }
  EXPECT_EQ(app.data_dir_calls, 0);
}

TEST_F(Dispatcher, EveryCommandNameIsFoundExactly) {
  for (const auto &cmd : command_table()) {
    SCOPED_TRACE(cmd.name);
    // Compares addresses, not names, so a name that stood twice in the table would fail too: one
    // lookup cannot give both entries.
    EXPECT_EQ(find_command(cmd.name), &cmd);
  }
}

// What get_app_version answers: the project's version as a JSON text.
const std::string version_json = '"' + std::string(app_version) + '"';

// A path as a JSON string, quotes included (Windows paths hold backslashes).
std::string json_path(const fs::path &path) {
  return nlohmann::json(path_to_utf8(path)).dump();
}

// The folder as a scan's listing writes it: separator appended, escaped to ASCII.
std::string listed_folder(const fs::path &folder) {
  return nlohmann::json(path_to_utf8(folder) + path_separator).dump(-1, ' ', true);
}

// The opening line of a part of a scan's listing.
nlohmann::json header_of(const reply &part) {
  // The first line is a JSON array and the records follow it. With no newline, find gives npos and
  // the whole body is parsed.
  return nlohmann::json::parse(part.body.substr(0, part.body.find('\n')));
}

TEST_F(Dispatcher, BadArgumentsFailBeforeTheBodyRuns) {
  // Something to lose: if a refused request reached its body, the settings would change or the
  // picture would get another name.
  fs::create_directories(dir / "appdata");
  write_file(dir / "appdata" / "settings.json", R"({"folder_path":"/old"})");
  write_file(dir / "cat.png", "x");
  const std::string cat = json_path(dir / "cat.png");

  struct bad_case {
    std::string request, error;
  };
  // The errors name the argument as the page spells it, and inside a batch also the place:
  // renames[1].tags is the second entry, counted from 0. A request without args fails like one
  // with empty args, at its first required key.
  const bad_case cases[] = {
      {R"({"cmd":"save_settings","args":{}})",
       "invalid args `folderPath` for command `save_settings`: missing required key folderPath"},
      {R"({"cmd":"save_settings","args":{"folderPath":7}})",
       "invalid args `folderPath` for command `save_settings`: invalid type: number, expected a "
       "string"},
      {R"({"cmd":"save_settings","args":{"folderPath":null}})",
       "invalid args `folderPath` for command `save_settings`: invalid type: null, expected a "
       "string"},
      {R"({"cmd":"save_settings"})",
       "invalid args `folderPath` for command `save_settings`: missing required key folderPath"},
      {R"({"cmd":"rename_with_tags","args":{"filePath":)" + cat + R"(,"tags":["a",1]}})",
       "invalid args `tags` for command `rename_with_tags`: invalid type: number, expected a "
       "string in the sequence"},
      {R"({"cmd":"rename_with_tags","args":{"filePath":)" + cat + R"(,"tags":"a"}})",
       "invalid args `tags` for command `rename_with_tags`: invalid type: string, expected a "
       "sequence of strings"},
      {R"({"cmd":"rename_with_tags","args":{"tags":["a"]}})",
       "invalid args `filePath` for command `rename_with_tags`: missing required key filePath"},
      // A bad entry refuses the whole batch: cat.png before it is not renamed.
      {R"({"cmd":"rename_batch","args":{"renames":[{"filePath":)" + cat +
           R"(,"tags":["a"]},{"filePath":)" + cat + R"(,"tags":[1]}]}})",
       "invalid args `renames[1].tags` for command `rename_batch`: invalid type: number, "
       "expected a string in the sequence"},
      {R"({"cmd":"rename_batch","args":{"renames":[{"filePath":)" + cat + R"(,"tags":["a"]},7]}})",
       "invalid args `renames[1]` for command `rename_batch`: invalid type: number, expected a "
       "rename"},
      {R"({"cmd":"rename_batch","args":{"renames":{}}})",
       "invalid args `renames` for command `rename_batch`: invalid type: object, expected a "
       "sequence of renames"},
      {R"({"cmd":"save_desktop_settings","args":{"closeToTray":"yes","startAtLogin":false}})",
       "invalid args `closeToTray` for command `save_desktop_settings`: invalid type: string, "
       "expected a boolean"},
      {R"({"cmd":"save_desktop_settings","args":{"closeToTray":true}})",
       "invalid args `startAtLogin` for command `save_desktop_settings`: missing required key "
       "startAtLogin"},
      {R"(not json)", "malformed command request"},
      {R"({"args":{}})", "malformed command request"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.request);
    auto r = call(c.request);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, c.error);
  }
  EXPECT_EQ(read_file(dir / "appdata" / "settings.json"), R"({"folder_path":"/old"})");
  EXPECT_TRUE(fs::exists(dir / "cat.png"));
  // No body got as far as asking for the data folder.
  EXPECT_EQ(app.data_dir_calls, 0);
}

TEST_F(Dispatcher, ResultsTravelAsJsonTextAndExtraKeysAreIgnored) {
  write_file(dir / "cat_taged_a.png", "x");
  struct ok_case {
    std::string request, body;
  };
  // The cases run in order on one folder, and later ones build on earlier ones: load_tags gives an
  // empty list until save_tags has stored one. A command with nothing to return answers null.
  const ok_case cases[] = {
      {R"({"cmd":"get_app_version","args":{}})", version_json},
      {R"({"cmd":"get_app_version"})", version_json},
      {R"({"cmd":"load_settings","args":{"appHandle":1}})", "null"},
      {R"({"cmd":"load_tags","args":{}})", "[]"},
      {R"({"cmd":"scan_folder","args":{"folderPath":)" + json_path(dir.path()) +
           R"(,"extra":true}})",
       "[0,1," + listed_folder(dir.path()) + "]\ncat_taged_a.png0:0;"},
      {R"({"cmd":"save_tags","args":{"tags":["开心"]}})", "null"},
      {R"({"cmd":"load_tags","args":{}})", R"(["开心"])"},
      {R"({"cmd":"load_desktop_settings","args":{}})",
       R"({"closeToTray":false,"startAtLogin":false,"trayAvailable":false})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.request);
    auto r = call(c.request);
    EXPECT_TRUE(r.ok) << r.body;
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(Dispatcher, ABatchOfRenamesAnswersEachPicturesOutcomeInOrder) {
  write_file(dir / "a.png", "x");
  write_file(dir / "b.png", "x");
  // Written into the reply as it stands: UTF-8 and blanks need no escapes.
  write_file(dir.path() / path_from_utf8("猫 'a'.png"), "x");
  const std::string prefix = path_to_utf8(dir.path()) + path_separator;
  // The second file does not exist. It must cost only its own entry: the renames after it still
  // happen, and its error keeps the second place in the answer.
  auto r = call(R"({"cmd":"rename_batch","args":{"renames":[{"filePath":)" +
                json_path(dir / "a.png") + R"(,"tags":["x"]},{"filePath":)" +
                json_path(dir / "gone.png") + R"(,"tags":[]},{"filePath":)" +
                json_path(dir / "b.png") + R"(,"tags":["y","z"]},{"filePath":)" +
                json_path(dir.path() / path_from_utf8("猫 'a'.png")) + R"(,"tags":["猫"]}]}})");
  ASSERT_TRUE(r.ok) << r.body;
  // Reads the identity from the file under its new name, so it may only be called after the
  // renames; a missing file would leave nothing to dereference.
  const auto left = [](const std::string &path) {
    return nlohmann::json{{"path", path}, {"identity", identity_text(*identity_of(path))}};
  };
  const nlohmann::json outcomes = nlohmann::json::array({
      left(prefix + "a_taged_x.png"),
      {{"error", "File does not exist"}},
      left(prefix + "b_taged_y_z.png"),
      left(prefix + "猫 'a'_taged_猫.png"),
  });
  // Compared as parsed values, so the order of the keys in the reply does not matter.
  EXPECT_EQ(nlohmann::json::parse(r.body), outcomes);
  EXPECT_TRUE(fs::exists(dir / "a_taged_x.png"));
  EXPECT_TRUE(fs::exists(dir / "b_taged_y_z.png"));
  // An empty batch is no error and answers an empty list.
  EXPECT_EQ(call(R"({"cmd":"rename_batch","args":{"renames":[]}})").body, "[]");
}

TEST_F(Dispatcher, AScanAskedInPartsComesInParts) {
  // A part holds 1024 records, so 1030 pictures make two parts, of 1024 and 6.
  for (int i = 0; i < 1030; ++i)
    write_file(dir / ("p" + std::to_string(i) + ".png"), "");
  const std::string scan =
      R"({"cmd":"scan_folder","args":{"folderPath":)" + json_path(dir.path()) + "}}";
  // Cuts off the closing brace and sets the key beside cmd and args, not inside args.
  const std::string in_parts = scan.substr(0, scan.size() - 1) + R"(,"parts":true})";

  const reply first = call(in_parts);
  ASSERT_TRUE(first.ok) << first.body;
  // The number by which the page asks for the rest. It must not be 0, which in a header means that
  // nothing follows.
  const std::uint64_t number = header_of(first).at(0);
  EXPECT_NE(number, 0u);
  EXPECT_EQ(header_of(first).at(1), 1024);
  EXPECT_EQ(header_of(first).at(2), nlohmann::json::parse(listed_folder(dir.path())));
  // Asked ahead as the page does: the request after the last part finds the reply closed.
  const std::string more = R"({"more":)" + std::to_string(number) + "}";
  std::promise<reply> second, beyond;
  // Both requests go out before either answer is awaited. The second part ends the reply, so the
  // request after it meets a number no longer in use.
  bridge.dispatch_request(more, [&](reply r) { second.set_value(std::move(r)); });
  bridge.dispatch_request(more, [&](reply r) { beyond.set_value(std::move(r)); });
  const reply last = second.get_future().get();
  ASSERT_TRUE(last.ok) << last.body;
  // The last header holds 0 for no further part and the 6 records left, without repeating the
  // folder.
  EXPECT_EQ(header_of(last), nlohmann::json::parse("[0,6]"));
  EXPECT_EQ(beyond.get_future().get().body,
            "no reply in progress has the number " + std::to_string(number));

  // The same folder without the key: all records come in one reply.
  EXPECT_EQ(header_of(call(scan)).at(1), 1030) << "asked whole, answered whole";
  EXPECT_EQ(call(R"({"cmd":"get_app_version","parts":true})").body, version_json)
      << "a command without parts answers whole";
  const std::string missing = json_path(dir / "missing");
  // A scan that fails answers its error at once, whether or not parts were asked for.
  EXPECT_EQ(
      call(R"({"cmd":"scan_folder","args":{"folderPath":)" + missing + R"(},"parts":true})").body,
      "Folder does not exist");
  // A negative number, a text and a fraction are refused as requests, before a reply in progress
  // is looked for.
  for (const char *bad : {R"({"more":-1})", R"({"more":"1"})", R"({"more":1.5})"})
    EXPECT_EQ(call(bad).body, "malformed command request") << bad;
}

TEST_F(Dispatcher, AScanDispatchedOutsideThePageAnswersPlainRecords) {
  write_file(dir / "cat_taged_a_b.png", "x");
  write_file(dir / "dog.jpg", "x");
  const auto dispatched = [&](nlohmann::json args) {
    std::promise<reply> answered;
    // The direct entry takes name and arguments apart and returns true once the command is
    // accepted; the result still comes through the callback.
    EXPECT_TRUE(bridge.dispatch("scan_folder", std::move(args),
                                [&](reply r) { answered.set_value(std::move(r)); }));
    return answered.get_future().get();
  };
  const reply r = dispatched({{"folderPath", path_to_utf8(dir.path())}});
  ASSERT_TRUE(r.ok) << r.body;
  const std::string folder = path_to_utf8(dir.path()) + path_separator;
  // The ordered type keeps the keys as they were written, so the comparison of the dumped text
  // below also checks their order.
  auto records = nlohmann::ordered_json::parse(r.body);
  // The order in which a folder is listed is not fixed, so the records are sorted by name before
  // they are compared.
  std::sort(records.begin(), records.end(),
            [](const auto &a, const auto &b) { return a["name"] < b["name"]; });
  EXPECT_EQ(records.dump(),
            nlohmann::ordered_json::array({
                                              {{"name", "cat_taged_a_b.png"},
                                               {"path", folder + "cat_taged_a_b.png"},
                                               {"is_tagged", true},
                                               {"tags", {"a", "b"}}},
                                              {{"name", "dog.jpg"},
                                               {"path", folder + "dog.jpg"},
                                               {"is_tagged", false},
                                               {"tags", nlohmann::json::array()}},
                                          })
                .dump());
  // Failures read the same as on the page's way in, for a missing folder and for a missing
  // argument.
  EXPECT_EQ(dispatched({{"folderPath", path_to_utf8(dir / "missing")}}).body,
            "Folder does not exist");
  EXPECT_EQ(dispatched(nlohmann::json::object()).body,
            "invalid args `folderPath` for command `scan_folder`: missing required key folderPath");
}

TEST_F(Dispatcher, ASlowCommandDoesNotDelayAQuickOne) {
  std::promise<reply> slow, quick;
  ASSERT_TRUE(bridge.dispatch("select_folder", {}, [&](reply r) { slow.set_value(r); }));
  // Without this wait the quick command might be answered before the slow one had started, and the
  // test would show nothing.
  app.chooser_open.acquire(); // the slow command now holds its worker
  ASSERT_TRUE(bridge.dispatch("get_app_version", {}, [&](reply r) { quick.set_value(r); }));

  // A future can be taken from a promise only once, and it is needed twice: to see that no reply
  // is there yet, and to wait for it.
  auto slow_reply = slow.get_future();
  EXPECT_EQ(quick.get_future().get().body, version_json);
  // A wait of zero seconds only looks: timeout means that the slow command is still open after the
  // quick one was answered.
  EXPECT_EQ(slow_reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Has to come before the wait below, which would otherwise block for good.
  app.chooser_may_close.release();
  EXPECT_EQ(slow_reply.get().body, R"("/chosen")");
}

TEST_F(Dispatcher, AnExceptionInABodyBecomesAnErrorReply) {
  app.chooser_throws = true;
  std::promise<reply> answered;
  ASSERT_TRUE(bridge.dispatch("select_folder", {}, [&](reply r) { answered.set_value(r); }));
  app.chooser_open.acquire();
  app.chooser_may_close.release();
  // The worker catches what the body throws and names the command in the reply, so the caller is
  // answered and does not wait forever.
  auto r = answered.get_future().get();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.body, "command select_folder failed: chooser exploded");
  // The pool still serves the next command.
  EXPECT_EQ(call(R"({"cmd":"get_app_version"})").body, version_json);
}

TEST_F(Dispatcher, AReplyThatCannotBeHandedOverStillSettlesTheRequest) {
  fs::create_directories(dir / "scan");
  // More than the 1024 records of one part, so the second request fails to hand over a reply that
  // still has a part to come.
  for (int i = 0; i < 1030; ++i)
    write_file(dir / "scan" / ("p" + std::to_string(i) + ".png"), "");
  const std::string scan_in_parts = R"({"cmd":"scan_folder","args":{"folderPath":)" +
                                    json_path(dir / "scan") + R"(},"parts":true})";
  // As a host whose posting of the answer fails once (no memory for the message).
  for (const std::string &request : {std::string(R"({"cmd":"get_app_version"})"), scan_in_parts}) {
    SCOPED_TRACE(request);
    std::promise<reply> answered;
    bool thrown = false;
    bridge.dispatch_request(request, [&](reply r) {
      // exchange returns the old value: false at the first call, which throws, and true at the
      // next, which keeps the reply. The callback is therefore called again after its own failure,
      // this time with an error.
      if (!std::exchange(thrown, true))
        throw std::bad_alloc();
      answered.set_value(std::move(r));
    });
    const reply r = answered.get_future().get();
    EXPECT_FALSE(r.ok);
    // Only the opening is compared, since the rest depends on the command and on the exception's
    // text.
    EXPECT_TRUE(r.body.starts_with("command ")) << r.body;
  }
  // Every worker still serves.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(call(R"({"cmd":"get_app_version"})").body, version_json);
}

TEST(WorkerPool, ATaskThatThrowsLeavesItsWorkerServing) {
  // With a single worker, the second task can run only on the thread that met the exception.
  worker_pool pool{1};
  pool.submit([] { throw std::runtime_error("a fault the task did not answer"); });
  std::promise<void> ran;
  pool.submit([&] { ran.set_value(); });
  // Waits without a limit: had the worker ended with the first task, the test would hang here and
  // not fail.
  ran.get_future().get();
}
