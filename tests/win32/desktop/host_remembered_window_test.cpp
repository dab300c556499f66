// The main window's size, place and maximised state carried from one run to the next, on Wine's
// real windows.

#include "commands/window_geometry.hpp"
#include "host/win32/main_window.hpp"
#include "host/win32/remembered_window.hpp"

#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace meme;
using namespace meme::host;
using meme::testing_support::fake_app_handle;
using meme::testing_support::temp_dir;

RECT primary_work_area() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

TEST(RememberedWindow, AWindowComesBackWhereItWasAndAsLarge) {
  temp_dir dir;
  fake_app_handle app(dir.path());
  const RECT work = primary_work_area();
  const window_geometry kept{work.left + 40, work.top + 30, 1100, 700, false};
  ASSERT_TRUE(save_window_geometry(app, kept));

  main_window window;
  window.show(restore_window_geometry(window.handle(), app));
  RECT shown{};
  GetWindowRect(window.handle(), &shown);
  EXPECT_EQ(shown.left, kept.x);
  EXPECT_EQ(shown.top, kept.y);
  EXPECT_EQ(shown.right - shown.left, kept.width);
  EXPECT_EQ(shown.bottom - shown.top, kept.height);
  EXPECT_EQ(window_geometry_of(window.handle()), kept);
}

TEST(RememberedWindow, AMaximisedWindowIsMaximisedAgainOverItsNormalPlace) {
  temp_dir dir;
  fake_app_handle app(dir.path());
  const RECT work = primary_work_area();
  const window_geometry kept{work.left + 20, work.top + 10, 1050, 690, true};
  ASSERT_TRUE(save_window_geometry(app, kept));

  main_window window;
  window.show(restore_window_geometry(window.handle(), app));
  EXPECT_TRUE(IsZoomed(window.handle()));
  save_window_geometry_of(window.handle(), app);
  EXPECT_EQ(load_window_geometry(app), kept);
}

TEST(RememberedWindow, AWindowOnAScreenThatIsGoneLandsOnOneThatIsThere) {
  temp_dir dir;
  fake_app_handle app(dir.path());
  ASSERT_TRUE(save_window_geometry(app, {-30000, -30000, 1100, 700, false}));

  main_window window;
  window.show(restore_window_geometry(window.handle(), app));
  RECT shown{};
  GetWindowRect(window.handle(), &shown);
  EXPECT_NE(MonitorFromRect(&shown, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(shown.right - shown.left, 1100);
}

} // namespace
