// Ctrl+Alt+M on the Windows host: the hotkey's registration, the window it brings back and the
// minimize_window command that sends it away.

#include "host/win32/global_shortcut.hpp"
#include "host/win32/main_window.hpp"
#include "host/win32/page_events.hpp"
#include "host/win32/ui_queue.hpp"
#include "host/win32/win32_app_handle.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace meme::host;

void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TEST(GlobalShortcut, AKeyAnotherProgramHoldsIsReportedAndFreedIsTaken) {
  HWND holder = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(RegisterHotKey(holder, 7, MOD_CONTROL | MOD_ALT, 'M'));
  main_window window;

  auto taken = take_global_shortcut(window.handle());
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "another program holds it");

  ASSERT_TRUE(UnregisterHotKey(holder, 7));
  auto again = take_global_shortcut(window.handle());
  EXPECT_TRUE(again) << again.error();
  UnregisterHotKey(window.handle(), search_hotkey_id);
  DestroyWindow(holder);
}

TEST(GlobalShortcut, TheHotkeyRestoresAMinimisedWindowThenTellsThePage) {
  main_window window;
  window.show();
  int told = 0;
  bool restored_first = false;
  window.on_global_shortcut([&] {
    ++told;
    restored_first = !IsIconic(window.handle());
  });
  ShowWindow(window.handle(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window.handle()));

  SendMessageW(window.handle(), WM_HOTKEY, search_hotkey_id,
               MAKELPARAM(MOD_CONTROL | MOD_ALT, 'M'));
  EXPECT_FALSE(IsIconic(window.handle()));
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(restored_first);

  // Another hotkey of this thread is not the shortcut.
  SendMessageW(window.handle(), WM_HOTKEY, search_hotkey_id + 1, 0);
  EXPECT_EQ(told, 1);
}

TEST(MinimizeWindow, TheMainWindowIsMinimisedOnItsOwnThread) {
  ui_queue ui;
  page_events events(ui);
  win32_app_handle app(events, ui);
  auto without = app.minimize_window();
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error().message, "no window is open");

  main_window window;
  window.show();
  app.set_window(window.handle());
  ASSERT_TRUE(app.minimize_window());
  for (int i = 0; i < 100 && !IsIconic(window.handle()); ++i) {
    pump_messages();
    Sleep(10);
  }
  EXPECT_TRUE(IsIconic(window.handle()));
}

} // namespace
