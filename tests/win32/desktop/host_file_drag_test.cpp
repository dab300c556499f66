// Dragging a picture file out of the window on the Windows host: the data object's CF_HDROP and
// a real DoDragDrop onto a drop target registered by another window, under Wine.

#include "core/native_path.hpp"
#include "host/win32/com_support.hpp"
#include "host/win32/file_drag.hpp"
#include "host/win32/main_window.hpp"
#include "host/win32/page_events.hpp"
#include "host/win32/ui_queue.hpp"
#include "host/win32/win32_app_handle.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace meme::host;
namespace fs = std::filesystem;

void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The files CF_HDROP of `data` lists, or nullopt when it offers none.
std::optional<std::vector<std::wstring>> dropped_files(IDataObject *data) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) != S_OK)
    return std::nullopt;
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  std::vector<std::wstring> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
    DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
    files.push_back(name);
  }
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return files;
}

// What a chat program's window does with a drop: takes the files of CF_HDROP as a copy.
class drop_target final : public com_object<IDropTarget> {
public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *, DWORD, POINTL, DWORD *effect) override {
    ++entered;
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override {
    dropped = dropped_files(data);
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }

  int entered = 0;
  std::optional<std::vector<std::wstring>> dropped;

private:
  void last_released() override {} // lives on the test's stack
};

// Another program's window with a drop target, at a place of its own on the screen.
class target_window {
public:
  target_window() {
    WNDCLASSW type{};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"meme-chat";
    RegisterClassW(&type); // fails harmlessly the second time
    // a window of its own class: a static control would let the pointer pass through it
    m_window = CreateWindowExW(WS_EX_TOPMOST, L"meme-chat", L"chat", WS_POPUP | WS_VISIBLE, 100,
                               100, 200, 200, nullptr, nullptr, type.hInstance, nullptr);
    EXPECT_NE(m_window, nullptr);
    EXPECT_EQ(RegisterDragDrop(m_window, &target), S_OK);
    pump_messages();
    // the pointer rests over it: the drop lands there
    SetCursorPos(200, 200);
    pump_messages();
  }
  ~target_window() {
    RevokeDragDrop(m_window);
    DestroyWindow(m_window);
  }

  drop_target target;

private:
  HWND m_window = nullptr;
};

class FileDrag : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    fs::create_directories(folder);
    std::ofstream(picture, std::ios::binary) << "GIF89a";
  }
  void TearDown() override {
    fs::remove_all(folder);
    OleUninitialize();
  }

  fs::path folder = fs::temp_directory_path() / L"meme_file_drag";
  fs::path picture = folder / L"跳舞 #1.gif";
  std::string path = meme::path_to_utf8(picture);
};

TEST_F(FileDrag, TheDataObjectOffersTheFileAsTheShellDragsFiles) {
  auto made = new_file_data_object(path);
  ASSERT_TRUE(made) << made.error();
  IDataObject *data = made.value();
  EXPECT_EQ(dropped_files(data), std::vector<std::wstring>{picture.wstring()});
  // asked twice, answered twice: each reader frees its own copy
  EXPECT_EQ(dropped_files(data), std::vector<std::wstring>{picture.wstring()});

  FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
  FORMATETC in_a_stream{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  EXPECT_EQ(data->QueryGetData(&in_a_stream), DV_E_TYMED);

  IEnumFORMATETC *formats = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
  FORMATETC listed[4]{};
  ULONG count = 0;
  formats->Next(4, listed, &count);
  formats->Release();
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(listed[0].cfFormat, CF_HDROP);
  EXPECT_EQ(data->Release(), 0u);
}

TEST_F(FileDrag, ADropTargetOfAnotherWindowReceivesTheFile) {
  target_window chat;
  auto made = new_file_data_object(path);
  ASSERT_TRUE(made) << made.error();
  // no button is held: the drag drops where the pointer rests
  auto effect = drag_data_object(made.value());
  made.value()->Release();
  ASSERT_TRUE(effect) << effect.error();
  EXPECT_EQ(effect.value(), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(chat.target.entered, 1);
  EXPECT_EQ(chat.target.dropped, std::vector<std::wstring>{picture.wstring()});
}

TEST_F(FileDrag, TheHostDragsWhileTheButtonIsHeldAndDropsOnItsRelease) {
  ui_queue ui;
  page_events events(ui);
  win32_app_handle app(events, ui);
  auto without = app.start_file_drag(path);
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error().message, "no window is open");

  main_window window;
  app.set_window(window.handle());
  target_window chat;
  auto released = app.start_file_drag(path);
  ASSERT_FALSE(released);
  EXPECT_EQ(released.error().message, "the mouse button is no longer held");

  // the user presses over the window, the page asks for the drag, the user lets go over the chat
  INPUT press{};
  press.type = INPUT_MOUSE;
  press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  ASSERT_EQ(SendInput(1, &press, sizeof press), 1u);
  for (int i = 0; i < 100 && !primary_button_held(); ++i) {
    pump_messages();
    Sleep(10);
  }
  ASSERT_TRUE(primary_button_held());
  auto started = app.start_file_drag(path);
  ASSERT_TRUE(started) << started.error();
  std::thread user([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    INPUT release{};
    release.type = INPUT_MOUSE;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof release);
  });
  for (int i = 0; i < 300 && !chat.target.dropped; ++i) {
    pump_messages(); // the queued drag runs here, until the drop
    Sleep(10);
  }
  user.join();
  EXPECT_EQ(chat.target.dropped, std::vector<std::wstring>{picture.wstring()});
  EXPECT_FALSE(primary_button_held());
}

} // namespace
