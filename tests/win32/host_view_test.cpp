// The Windows host's web view configuration and its replacements for alert and confirm,
// checked on fakes of the controller and the view.

#include "fake_webview2.hpp"

#include "core/win32/utf16.hpp"
#include "host/win32/app_identity.hpp"
#include "host/win32/message_boxes.hpp"
#include "host/win32/ui_queue.hpp"
#include "host/win32/view_setup.hpp"

#include <gtest/gtest.h>

namespace meme::testing_support {
namespace {

using meme::win32::narrow;

TEST(ViewSetup, SettingsAreAppliedBeforeTheFirstNavigation) {
  auto view = make_fake<fake_view>();
  auto controller = make_fake<fake_controller>(view);
  meme::host::configure_view(controller.get(), view.get(), {});

  struct setting_case {
    const char *name;
    BOOL value;
  };
  const setting_case cases[] = {
      {"IsScriptEnabled", TRUE},
      {"IsWebMessageEnabled", TRUE},
      {"AreDefaultScriptDialogsEnabled", FALSE}, // alert and confirm come to the host
      {"AreDefaultContextMenusEnabled", FALSE},
      {"IsZoomControlEnabled", FALSE},
      {"IsPinchZoomEnabled", FALSE},
      {"IsStatusBarEnabled", FALSE},
      {"AreHostObjectsAllowed", FALSE},
      {"AreDevToolsEnabled", meme::host::developer_build ? TRUE : FALSE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(view->settings->values.contains(c.name));
    EXPECT_EQ(view->settings->values.at(c.name), c.value);
  }
  EXPECT_EQ(controller->allow_external_drop, TRUE); // the page takes drops and hands them over
  ASSERT_TRUE(controller->background);
  EXPECT_EQ(controller->background->A, 255);
  EXPECT_EQ(controller->background->R, 0x0f);
  EXPECT_EQ(controller->background->G, 0x0f);
  EXPECT_EQ(controller->background->B, 0x23);
  EXPECT_TRUE(view->navigated.empty());
}

TEST(ViewSetup, AnOlderRuntimeStillGetsTheSettingsItHas) {
  auto view = make_fake<fake_view>();
  auto controller = make_fake<fake_controller>(view, false);
  meme::host::configure_view(controller.get(), view.get(), {});
  EXPECT_EQ(view->settings->values.at("AreDefaultContextMenusEnabled"), FALSE);
  EXPECT_EQ(controller->allow_external_drop, -1); // not asked of a controller without it
  EXPECT_FALSE(controller->background);
}

TEST(ViewSetup, OnlyThePagesOwnOriginIsShown) {
  auto view = make_fake<fake_view>();
  auto controller = make_fake<fake_controller>(view);
  meme::host::configure_view(controller.get(), view.get(), {});
  struct navigation_case {
    const wchar_t *uri;
    BOOL cancelled;
  };
  const navigation_case cases[] = {
      {L"http://app.localhost/", FALSE},
      {L"http://app.localhost/tags", FALSE},
      {L"about:blank", FALSE},
      {L"http://asset.localhost/C%3A%5Ca.png", TRUE},
      {L"https://example.com/", TRUE},
      {L"http://app.localhost.example.com/", TRUE},
      {L"file:///C:/Windows/win.ini", TRUE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(narrow(c.uri));
    for (auto *handler : {view->navigation_starting.get(), view->frame_navigation_starting.get()}) {
      auto args = make_fake<fake_navigation_args>(c.uri);
      handler->Invoke(view.get(), args.get());
      EXPECT_EQ(args->cancelled, c.cancelled);
    }
  }
}

TEST(ViewSetup, NoSecondWindowOpensAndClosingThePageClosesTheWindow) {
  auto view = make_fake<fake_view>();
  auto controller = make_fake<fake_controller>(view);
  int closed = 0;
  meme::host::configure_view(controller.get(), view.get(), [&] { ++closed; });

  auto popup = make_fake<fake_new_window_args>();
  view->new_window_requested->Invoke(view.get(), popup.get());
  EXPECT_EQ(popup->handled, TRUE);

  view->window_close_requested->Invoke(view.get(), nullptr);
  EXPECT_EQ(closed, 1);
}

class MessageBoxes : public ::testing::Test {
protected:
  MessageBoxes() {
    meme::host::install_message_boxes(view.get(), ui,
                                      [this](const std::wstring &text, bool with_cancel) {
                                        shown.emplace_back(text, with_cancel);
                                        return answer;
                                      });
  }
  com_ptr<fake_dialog_args> open(script_dialog_kind kind, const wchar_t *message) {
    auto args = make_fake<fake_dialog_args>(kind, message);
    view->script_dialog_opening->Invoke(view.get(), args.get());
    return args;
  }

  meme::host::ui_queue ui;
  com_ptr<fake_view> view = make_fake<fake_view>();
  std::vector<std::pair<std::wstring, bool>> shown;
  bool answer = true;
};

TEST_F(MessageBoxes, AlertShowsANativeBoxWithoutHoldingThePage) {
  auto args = open(script_dialog_alert, L"加载文件失败，请重试");
  EXPECT_FALSE(args->deferral); // the page's script goes on at once
  EXPECT_TRUE(shown.empty());   // the box opens after the event has returned
  ASSERT_TRUE(pump_until([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, (std::vector<std::pair<std::wstring, bool>>{{L"加载文件失败，请重试", false}}));
  EXPECT_EQ(args->accepted, 0);
}

TEST_F(MessageBoxes, ConfirmAnswersTheUsersChoice) {
  for (bool choice : {true, false}) {
    SCOPED_TRACE(choice);
    answer = choice;
    shown.clear();
    auto args = open(script_dialog_confirm, L"删除？");
    ASSERT_TRUE(args->deferral);
    ASSERT_TRUE(pump_until([&] { return args->deferral->completed == 1; }));
    EXPECT_EQ(shown, (std::vector<std::pair<std::wstring, bool>>{{L"删除？", true}}));
    EXPECT_EQ(args->accepted, choice ? 1 : 0);
  }
}

TEST_F(MessageBoxes, PromptIsNotOfferedAndLeavingThePageIsNeverHeld) {
  auto prompt = open(script_dialog_prompt, L"名字？");
  auto leaving = open(script_dialog_beforeunload, L"");
  pump_pending();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(prompt->accepted, 0);
  EXPECT_EQ(leaving->accepted, 1);
}

} // namespace
} // namespace meme::testing_support
