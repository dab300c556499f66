// The drop target registered for a real window and the window inside it (the web view's), on a
// display under Wine.
#include "host/win32/picture_drop.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>

using namespace meme;

TEST(HostPictureDrop, TheWindowAndTheWindowsInsideItTakeDrops) {
  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
  HWND window = ::CreateWindowExW(0, L"STATIC", L"drops", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  HWND inner = ::CreateWindowExW(0, L"STATIC", L"view", WS_CHILD, 0, 0, 50, 50, window, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  // The view's window has a target of its own already: ours takes its place.
  IDropTarget *other = host::new_picture_drop_target([](picture_sources) {});
  ASSERT_EQ(::RegisterDragDrop(inner, other), S_OK);
  other->Release();

  auto taken = host::accept_picture_drops(window, [](picture_sources) {});
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(::RevokeDragDrop(inner), S_OK);
  EXPECT_EQ(::RevokeDragDrop(window), S_OK);
  EXPECT_EQ(::RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED); // registered once
  ::DestroyWindow(window);
  ::OleUninitialize();
}
