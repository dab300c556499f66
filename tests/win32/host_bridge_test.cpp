// The Windows host's command bridge and page events, driven through a fake web view: messages
// go through the real dispatcher and command table, answers come back through the UI queue.

#include "fake_webview2.hpp"

#include "bridge/dispatcher.hpp"
#include "bridge/worker_pool.hpp"
#include "commands/app_version.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/bridge_transport.hpp"
#include "host/win32/page_events.hpp"
#include "host/win32/ui_queue.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace meme::testing_support {
namespace {

using meme::host::install_bridge_transport;
using meme::host::page_events;
using meme::host::ui_queue;

// What get_app_version answers: the project's version as a JSON text.
const std::wstring version_json = L"\"" + meme::win32::widen(meme::app_version) + L"\"";

// select_folder waits in here until the test answers, like a folder dialog left open.
class waiting_app_handle final : public app_handle {
public:
  result<std::filesystem::path> app_data_dir() override { return fail("no app data in this test"); }
  std::optional<std::string> pick_folder(const std::optional<std::string> &) override {
    return chosen.get_future().get();
  }
  void send_event(std::string_view, std::string) override {}
  result<void> start_installer(const installer_file &) override { return {}; }
  std::promise<std::optional<std::string>> chosen;
};

class BridgeTransport : public ::testing::Test {
protected:
  BridgeTransport() { install_bridge_transport(view.get(), commands, ui); }

  void post(const std::wstring &source, std::optional<std::wstring> message) {
    auto args = make_fake<fake_message_args>(source, std::move(message));
    view->web_message_received->Invoke(view.get(), args.get());
  }
  void post(std::wstring message) { post(L"http://app.localhost/gallery", std::move(message)); }

  ui_queue ui;
  com_ptr<fake_view> view = make_fake<fake_view>();
  waiting_app_handle app;
  worker_pool pool{4};
  dispatcher commands{app, pool};
};

TEST_F(BridgeTransport, AnswersCarryTheirRequestIdAndTheCommandsReply) {
  struct answer_case {
    const wchar_t *message;
    std::wstring answer;
  };
  const answer_case cases[] = {
      {L"1\n{\"cmd\":\"get_app_version\",\"args\":{}}", L"1\nok\n" + version_json},
      {L"42\n{\"cmd\":\"get_app_version\"}", L"42\nok\n" + version_json},
      {L"7\n{\"cmd\":\"load_setting\",\"args\":{}}", L"7\nerror\ncommand load_setting not found"},
      {L"8\n{\"cmd\":\"Get_app_version\",\"args\":{}}",
       L"8\nerror\ncommand Get_app_version not found"},
      {L"9\n{\"cmd\":", L"9\nerror\nmalformed command request"},
      {L"10\n[\"get_app_version\"]", L"10\nerror\nmalformed command request"},
      {L"11\n{\"cmd\":\"save_settings\",\"args\":{\"folderPath\":5}}",
       L"11\nerror\ninvalid args `folderPath` for command `save_settings`: invalid type: number, "
       L"expected a string"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(meme::win32::narrow(c.message));
    view->posted.clear();
    post(c.message);
    ASSERT_TRUE(pump_until([&] { return !view->posted.empty(); }));
    ASSERT_EQ(view->posted.size(), 1u);
    EXPECT_EQ(view->posted[0], c.answer);
  }
}

TEST_F(BridgeTransport, MessagesThatAreNotRequestsOfThePageGetNoAnswer) {
  struct ignored_case {
    const wchar_t *source;
    std::optional<std::wstring> message;
  };
  const ignored_case cases[] = {
      {L"https://example.com/", L"1\n{\"cmd\":\"get_app_version\"}"},
      {L"http://app.localhost.example.com/", L"1\n{\"cmd\":\"get_app_version\"}"},
      {L"http://asset.localhost/x.png", L"1\n{\"cmd\":\"get_app_version\"}"},
      {L"http://app.localhost/", std::nullopt},                     // an object, not a string
      {L"http://app.localhost/", L"{\"cmd\":\"get_app_version\"}"}, // no id
      {L"http://app.localhost/", L"x1\n{\"cmd\":\"get_app_version\"}"},
      {L"http://app.localhost/", L"\n{\"cmd\":\"get_app_version\"}"},
  };
  for (const auto &c : cases)
    post(c.source, c.message);
  // A request that is answered, after all of them: the queue runs in order.
  post(L"99\n{\"cmd\":\"get_app_version\"}");
  ASSERT_TRUE(pump_until([&] { return !view->posted.empty(); }));
  pump_pending();
  EXPECT_EQ(view->posted, std::vector<std::wstring>{L"99\nok\n" + version_json});
}

TEST_F(BridgeTransport, AQuickCommandIsAnsweredWhileASlowOneStillRuns) {
  post(L"1\n{\"cmd\":\"select_folder\",\"args\":{}}");
  post(L"2\n{\"cmd\":\"get_app_version\",\"args\":{}}");
  ASSERT_TRUE(pump_until([&] { return !view->posted.empty(); }));
  EXPECT_EQ(view->posted, std::vector<std::wstring>{L"2\nok\n" + version_json});

  app.chosen.set_value("D:\\表情");
  ASSERT_TRUE(pump_until([&] { return view->posted.size() == 2; }));
  EXPECT_EQ(view->posted[1], L"1\nok\n\"D:\\\\表情\"");
}

TEST(PageEvents, EventsFromWorkersAreDispatchedInThePageInOrder) {
  ui_queue ui;
  page_events events(ui);
  auto view = make_fake<fake_view>();
  events.send("dropped", "{}"); // no view yet
  pump_pending();
  events.attach(view.get());

  std::thread worker([&] {
    events.send("update-progress", R"({"downloaded":1,"total":2})");
    events.send("update-progress", R"({"downloaded":2,"total":2})");
    events.send("a\"</script>", "null");
  });
  worker.join();
  ASSERT_TRUE(pump_until([&] { return view->scripts.size() == 3; }));
  EXPECT_EQ(view->scripts[0],
            L"window.dispatchEvent(new CustomEvent(\"update-progress\",{detail:{\"downloaded\":1,"
            L"\"total\":2}}))");
  EXPECT_EQ(view->scripts[1],
            L"window.dispatchEvent(new CustomEvent(\"update-progress\",{detail:{\"downloaded\":2,"
            L"\"total\":2}}))");
  EXPECT_EQ(view->scripts[2],
            L"window.dispatchEvent(new CustomEvent(\"a\\\"</script>\",{detail:null}))");
}

} // namespace
} // namespace meme::testing_support
