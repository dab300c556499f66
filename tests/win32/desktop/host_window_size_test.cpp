// The main window's smallest size: the client area the page's layout holds at, in logical
// pixels scaled for the monitor.

#include "host/win32/app_identity.hpp"
#include "host/win32/main_window.hpp"
#include "host/win32/window_size.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace meme::host;

TEST(WindowSize, TheFrameHoldsTheClientAreaScaledForTheMonitor) {
  for (const UINT dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    const SIZE frame = frame_size_for(minimum_page_width, minimum_page_height, dpi);
    RECT client{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&client, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    EXPECT_EQ(frame.cx - (client.right - client.left),
              minimum_page_width * static_cast<int>(dpi) / 96);
    EXPECT_EQ(frame.cy - (client.bottom - client.top),
              minimum_page_height * static_cast<int>(dpi) / 96);
  }
}

TEST(WindowSize, TheWindowShrinksToThePagesMinimumAndNoFurther) {
  main_window window;
  window.show();
  const UINT dpi = GetDpiForWindow(window.handle());
  MINMAXINFO limits{};
  SendMessageW(window.handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const SIZE least = frame_size_for(minimum_page_width, minimum_page_height, dpi);
  EXPECT_EQ(limits.ptMinTrackSize.x, least.cx);
  EXPECT_EQ(limits.ptMinTrackSize.y, least.cy);

  const auto client_after = [&](int width, int height) {
    SetWindowPos(window.handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(window.handle(), &client);
    return SIZE{client.right, client.bottom};
  };
  const SIZE small = client_after(300, 200);
  EXPECT_EQ(small.cx, MulDiv(minimum_page_width, static_cast<int>(dpi), 96));
  EXPECT_EQ(small.cy, MulDiv(minimum_page_height, static_cast<int>(dpi), 96));
  const SIZE larger = client_after(least.cx + 100, least.cy + 50);
  EXPECT_EQ(larger.cx, small.cx + 100);
  EXPECT_EQ(larger.cy, small.cy + 50);
}

} // namespace
