// One program on the Windows host: a later start finds the running window by its mutex and
// class and brings it forward; closing with the tray setting on hides the window in the tray,
// whose menu brings it back or ends the program.

#include "host/win32/main_window.hpp"
#include "host/win32/single_instance.hpp"
#include "host/win32/tray_icon.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace meme::host;

TEST(SingleInstance, ALaterStartBringsTheRunningWindowForwardAndHandsOver) {
  auto first = claim_single_instance(main_window_class);
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(first.value(), nullptr);
  main_window window;
  window.show();

  struct start_case {
    const char *name;
    void (*away)(HWND);
  };
  const start_case cases[] = {
      {"minimised", [](HWND w) { ShowWindow(w, SW_MINIMIZE); }},
      {"hidden in the tray", [](HWND w) { ShowWindow(w, SW_HIDE); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.away(window.handle());
    // the same process counts as another start: the mutex is there, the window answers
    auto later = claim_single_instance(main_window_class);
    ASSERT_TRUE(later) << later.error();
    EXPECT_EQ(later.value(), nullptr);
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    EXPECT_FALSE(IsIconic(window.handle()));
  }
}

TEST(SingleInstance, AStartAfterTheFirstLetGoBecomesTheProgram) {
  auto first = claim_single_instance(main_window_class);
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(first.value(), nullptr);
  first.value()->release();
  auto next = claim_single_instance(main_window_class);
  ASSERT_TRUE(next) << next.error();
  EXPECT_NE(next.value(), nullptr);
}

TEST(SingleInstance, TheRunningWindowAnswersTheActivationMessage) {
  main_window window;
  EXPECT_EQ(SendMessageW(window.handle(), activation_message(), 0, 0), activation_answer);
  EXPECT_TRUE(IsWindowVisible(window.handle()));
}

TEST(CloseToTray, ClosingEndsTheWindowUnlessTheSettingHidesItInTheTray) {
  {
    main_window window;
    window.show();
    SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window.handle()));
  }
  MSG quit;
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  main_window window;
  window.show();
  window.set_close_to_tray(true);
  if (!window.tray_icon_shown())
    GTEST_SKIP() << "this Wine's shell takes no tray icon";
  SendMessageW(window.handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(window.handle()));
  EXPECT_FALSE(IsWindowVisible(window.handle()));
  EXPECT_TRUE(window.tray_icon_shown());

  // a click on the icon brings it back, as 显示窗口 does
  SendMessageW(window.handle(), tray_icon::callback_message, 1, WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(window.handle()));
  SendMessageW(window.handle(), WM_CLOSE, 0, 0);
  window.choose_from_tray(tray_choice::show_window);
  EXPECT_TRUE(IsWindowVisible(window.handle()));

  // turned off again: the icon goes while the window shows, and closing ends it
  window.set_close_to_tray(false);
  EXPECT_FALSE(window.tray_icon_shown());
  window.set_close_to_tray(true);
  window.choose_from_tray(tray_choice::quit);
  EXPECT_FALSE(IsWindow(window.handle()));
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(CloseToTray, AHiddenStartShowsOnlyTheTrayIcon) {
  main_window window;
  window.show_in_tray_only();
  if (!window.tray_icon_shown()) {
    EXPECT_TRUE(IsIconic(window.handle())); // no tray: minimised instead
    return;
  }
  EXPECT_FALSE(IsWindowVisible(window.handle()));
  window.choose_from_tray(tray_choice::show_window);
  EXPECT_TRUE(IsWindowVisible(window.handle()));
}

} // namespace
