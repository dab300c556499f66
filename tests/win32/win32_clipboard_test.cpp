#include "core/win32/utf16.hpp"
#include "host/win32/clipboard.hpp"
#include "host/win32/clipboard_read.hpp"
#include "media/clipboard_encodings.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

// 3 x 2: opaque colours, a half-transparent and a fully transparent pixel.
const media::rgba_image picture{3, 2, {255, 0,  0,  255, 0,   255, 0,  255, 0,   0,   255, 255, //
                                       10,  20, 30, 128, 200, 100, 50, 0,   255, 255, 255, 255}};

// What another program sees: the formats in the order offered, and the bytes of each.
class clipboard_reader {
public:
  clipboard_reader() { m_open = ::OpenClipboard(nullptr); }
  ~clipboard_reader() {
    if (m_open)
      ::CloseClipboard();
  }
  [[nodiscard]] bool open() const { return m_open; }

  [[nodiscard]] std::vector<UINT> formats() const {
    std::vector<UINT> found;
    for (UINT f = ::EnumClipboardFormats(0); f != 0; f = ::EnumClipboardFormats(f))
      found.push_back(f);
    return found;
  }
  [[nodiscard]] std::string bytes(UINT format) const {
    HANDLE data = ::GetClipboardData(format);
    if (data == nullptr)
      return {};
    const auto *p = static_cast<const char *>(::GlobalLock(data));
    std::string copy(p, ::GlobalSize(data));
    ::GlobalUnlock(data);
    return copy;
  }

private:
  bool m_open = false;
};

std::ptrdiff_t position(const std::vector<UINT> &formats, UINT format) {
  const auto at = std::find(formats.begin(), formats.end(), format);
  return at == formats.end() ? -1 : at - formats.begin();
}

const std::string source = "C:\\表情\\it's #1.png";

// The fragment of an "HTML Format" text, found through its header's byte offsets.
std::string html_fragment(const std::string &html) {
  const auto number = [&](const char *label) {
    const std::size_t at = html.find(label);
    return at == std::string::npos ? std::string::npos
                                   : std::stoul(html.substr(at + std::strlen(label), 10));
  };
  const std::size_t start = number("StartFragment:"), end = number("EndFragment:");
  if (start == std::string::npos || end == std::string::npos || end < start || end > html.size())
    return "no fragment in: " + html;
  return html.substr(start, end - start);
}

TEST(Win32Clipboard, PictureIsOfferedAsPngAnOpaqueDibADibV5WithAlphaAndHtml) {
  ASSERT_TRUE(host::put_image_on_clipboard(picture, source));
  const UINT png = ::RegisterClipboardFormatW(L"PNG");
  const UINT html = ::RegisterClipboardFormatW(L"HTML Format");
  clipboard_reader clipboard;
  ASSERT_TRUE(clipboard.open());
  const auto formats = clipboard.formats();
  ASSERT_GE(position(formats, png), 0);
  EXPECT_GT(position(formats, CF_DIB), position(formats, png));
  EXPECT_GT(position(formats, CF_DIBV5), position(formats, CF_DIB));
  EXPECT_GT(position(formats, html), position(formats, CF_DIBV5));

  EXPECT_TRUE(clipboard.bytes(png) == media::encode_png(picture).value());
  EXPECT_EQ(html_fragment(clipboard.bytes(html)),
            "<img src=\"file:///C:/%E8%A1%A8%E6%83%85/it%27s%20%231.png\">");

  // 24 bits over white: the transparent pixel (bottom row, middle) reads white, not black.
  const std::string opaque = clipboard.bytes(CF_DIB);
  BITMAPINFOHEADER info{};
  ASSERT_GE(opaque.size(), sizeof info + 2 * 12);
  std::memcpy(&info, opaque.data(), sizeof info);
  EXPECT_EQ(info.biBitCount, 24);
  EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(info.biHeight, 2);
  const auto *bottom = reinterpret_cast<const std::uint8_t *>(opaque.data() + info.biSize);
  EXPECT_EQ((std::vector<int>(bottom, bottom + 9)),
            (std::vector<int>{142, 137, 132, 255, 255, 255, 255, 255, 255}));
  const auto *top = bottom + 12;
  EXPECT_EQ((std::vector<int>(top, top + 9)), (std::vector<int>{0, 0, 255, 0, 255, 0, 255, 0, 0}));

  const std::string dib = clipboard.bytes(CF_DIBV5);
  BITMAPV5HEADER header{};
  ASSERT_GE(dib.size(), sizeof header + 3 * 2 * 4);
  std::memcpy(&header, dib.data(), sizeof header);
  EXPECT_EQ(header.bV5Size, sizeof header);
  EXPECT_EQ(header.bV5Width, 3);
  EXPECT_EQ(header.bV5Height, 2); // positive: rows from the bottom
  EXPECT_EQ(header.bV5BitCount, 32);
  EXPECT_EQ(header.bV5Compression, static_cast<DWORD>(BI_BITFIELDS));
  EXPECT_EQ(header.bV5RedMask, 0x00FF0000u);
  EXPECT_EQ(header.bV5GreenMask, 0x0000FF00u);
  EXPECT_EQ(header.bV5BlueMask, 0x000000FFu);
  EXPECT_EQ(header.bV5AlphaMask, 0xFF000000u);
  const char *pixels = dib.data() + header.bV5Size;
  if (header.bV5Compression == BI_BITFIELDS && header.bV5Size == sizeof(BITMAPINFOHEADER))
    pixels += 12; // masks after a short header
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      const auto *rgba = &picture.pixels[(y * 3 + x) * 4];
      const auto *bgra = reinterpret_cast<const std::uint8_t *>(pixels + ((1 - y) * 3 + x) * 4);
      EXPECT_EQ(bgra[0], rgba[2]);
      EXPECT_EQ(bgra[1], rgba[1]);
      EXPECT_EQ(bgra[2], rgba[0]);
      EXPECT_EQ(bgra[3], rgba[3]); // straight alpha: a transparent pixel stays transparent
    }
}

TEST(Win32Clipboard, FileIsOfferedAsTheShellCopiesIt) {
  temp_dir dir;
  const UINT drop_effect = ::RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
  const UINT html = ::RegisterClipboardFormatW(L"HTML Format");
  const std::string folder = win32::narrow(dir.path().wstring());
  struct file_case {
    std::string given, listed;
  };
  const file_case cases[] = {
      {folder + "\\dance.gif", folder + "\\dance.gif"},
      {folder + "\\it's 开心 😀.GIF", folder + "\\it's 开心 😀.GIF"},
      {folder + "/sub/../moved.gif", folder + "\\moved.gif"}, // the shell wants full, backslashed
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_TRUE(host::put_file_on_clipboard(c.given));
    clipboard_reader clipboard;
    ASSERT_TRUE(clipboard.open());
    const auto formats = clipboard.formats();
    ASSERT_GE(position(formats, CF_HDROP), 0);
    EXPECT_GT(position(formats, drop_effect), position(formats, CF_HDROP));
    EXPECT_GT(position(formats, html), position(formats, drop_effect));
    EXPECT_EQ(html_fragment(clipboard.bytes(html)), media::picture_html(c.listed));

    const std::string drop = clipboard.bytes(CF_HDROP);
    DROPFILES header{};
    ASSERT_GE(drop.size(), sizeof header);
    std::memcpy(&header, drop.data(), sizeof header);
    EXPECT_TRUE(header.fWide);
    std::wstring names(reinterpret_cast<const wchar_t *>(drop.data() + header.pFiles),
                       (drop.size() - header.pFiles) / sizeof(wchar_t));
    // One name, then the NUL that ends it and the NUL that ends the list.
    EXPECT_EQ(names.substr(0, names.find(L'\0')), win32::widen(c.listed));
    EXPECT_EQ(names.substr(names.find(L'\0'), 2), std::wstring(2, L'\0'));

    const std::string effect = clipboard.bytes(drop_effect);
    ASSERT_GE(effect.size(), sizeof(DWORD));
    DWORD value = 0;
    std::memcpy(&value, effect.data(), sizeof value);
    EXPECT_EQ(value, DWORD{1}); // DROPEFFECT_COPY
  }
}

TEST(Win32Clipboard, SeveralFilesAreOfferedAsOneListInTheirOrder) {
  temp_dir dir;
  const UINT drop_effect = ::RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
  const UINT html = ::RegisterClipboardFormatW(L"HTML Format");
  const std::string folder = win32::narrow(dir.path().wstring());
  const std::vector<std::string> given = {folder + "\\b 开心.png", folder + "/sub/../it's #1.gif",
                                          folder + "\\a.webp"};
  const std::vector<std::string> listed = {folder + "\\b 开心.png", folder + "\\it's #1.gif",
                                           folder + "\\a.webp"};
  ASSERT_TRUE(host::put_files_on_clipboard(given));
  clipboard_reader clipboard;
  ASSERT_TRUE(clipboard.open());
  const auto formats = clipboard.formats();
  ASSERT_GE(position(formats, CF_HDROP), 0);
  EXPECT_GT(position(formats, drop_effect), position(formats, CF_HDROP));
  EXPECT_GT(position(formats, html), position(formats, drop_effect));

  const std::string drop = clipboard.bytes(CF_HDROP);
  DROPFILES header{};
  ASSERT_GE(drop.size(), sizeof header);
  std::memcpy(&header, drop.data(), sizeof header);
  EXPECT_TRUE(header.fWide);
  std::wstring names(reinterpret_cast<const wchar_t *>(drop.data() + header.pFiles),
                     (drop.size() - header.pFiles) / sizeof(wchar_t));
  // Each name ended by its NUL, and one more NUL that ends the list.
  std::wstring want;
  std::string pictures;
  for (const auto &name : listed) {
    want += win32::widen(name) + L'\0';
    pictures += media::picture_html(name);
  }
  want += L'\0';
  EXPECT_TRUE(names.substr(0, want.size()) == want);
  EXPECT_EQ(html_fragment(clipboard.bytes(html)), pictures);

  // what the shell reads back: the count and each name in order
  HDROP list = static_cast<HDROP>(::GetClipboardData(CF_HDROP));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(::DragQueryFileW(list, 0xFFFFFFFF, nullptr, 0), 3u);
  for (UINT i = 0; i < 3; ++i) {
    wchar_t name[MAX_PATH] = {};
    ::DragQueryFileW(list, i, name, MAX_PATH);
    EXPECT_TRUE(std::wstring(name) == win32::widen(listed[i]));
  }
}

TEST(Win32Clipboard, AnEmptyFileListIsRefusedAndTheClipboardKept) {
  ASSERT_TRUE(host::put_file_on_clipboard("C:\\x.gif"));
  auto refused = host::put_files_on_clipboard({});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "no file to copy");
  clipboard_reader clipboard;
  ASSERT_TRUE(clipboard.open());
  EXPECT_GE(position(clipboard.formats(), CF_HDROP), 0);
}

// The memory of a format the clipboard refuses is freed; what it took is its own.
TEST(Win32Clipboard, RefusedFormatIsFreedAndReported) {
  static std::vector<HGLOBAL> offered;
  static std::size_t refused_at;
  const auto real = host::detail::set_clipboard_data;
  for (const std::size_t at : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(at);
    offered.clear();
    refused_at = at;
    host::detail::set_clipboard_data = [](UINT format, HANDLE memory) -> HANDLE {
      offered.push_back(memory);
      if (offered.size() - 1 == refused_at) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      return ::SetClipboardData(format, memory);
    };
    auto put = host::put_image_on_clipboard(picture, source);
    host::detail::set_clipboard_data = real;

    ASSERT_FALSE(put);
    EXPECT_TRUE(put.error().message.starts_with("the clipboard refused a format: ")) << put.error();
    ASSERT_EQ(offered.size(), at + 1);
    EXPECT_EQ(::GlobalFlags(offered.back()), UINT{GMEM_INVALID_HANDLE}); // freed
    for (std::size_t i = 0; i < at; ++i)
      EXPECT_NE(::GlobalFlags(offered[i]), UINT{GMEM_INVALID_HANDLE}); // the clipboard's now
  }
}

// Another program's window (here a thread's) holding the clipboard open for `hold`.
class clipboard_holder {
public:
  explicit clipboard_holder(std::chrono::milliseconds hold) {
    std::promise<void> holding;
    m_thread = std::thread([this, hold, &holding] {
      HWND window = ::CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
      const bool opened = window != nullptr && ::OpenClipboard(window);
      EXPECT_TRUE(opened);
      holding.set_value();
      m_release.get_future().wait_for(hold);
      if (opened)
        ::CloseClipboard();
      if (window != nullptr)
        ::DestroyWindow(window);
    });
    holding.get_future().wait();
  }
  ~clipboard_holder() { release(); }
  void release() {
    if (!m_thread.joinable())
      return;
    m_release.set_value();
    m_thread.join();
  }

private:
  std::promise<void> m_release;
  std::thread m_thread;
};

// Clipboard history and remote desktop hold the clipboard for tens of milliseconds: a copy and
// a paste wait for it.
TEST(Win32Clipboard, CopyAndPasteWaitForABriefHolder) {
  {
    clipboard_holder holder(std::chrono::milliseconds(40));
    ASSERT_TRUE(host::put_image_on_clipboard(picture, source));
  }
  {
    clipboard_holder holder(std::chrono::milliseconds(40));
    auto pasted = host::read_clipboard_pictures();
    ASSERT_TRUE(pasted) << pasted.error();
    ASSERT_EQ(pasted.value().data.size(), 1u);
    EXPECT_TRUE(pasted.value().data[0].bytes == media::encode_png(picture).value());
  }
  {
    clipboard_holder holder(std::chrono::milliseconds(40));
    ASSERT_TRUE(host::put_file_on_clipboard("C:\\x.gif"));
  }
}

TEST(Win32Clipboard, HeldClipboardFailsNamingTheHolderAndKeepsWhatItHeld) {
  ASSERT_TRUE(host::put_image_on_clipboard(picture, source));
  // Held until the copies and the paste have all given up.
  clipboard_holder holder(std::chrono::minutes(1));
  auto image = host::put_image_on_clipboard({1, 1, {1, 2, 3, 4}}, source);
  auto file = host::put_file_on_clipboard("C:\\x.gif");
  auto pasted = host::read_clipboard_pictures();
  holder.release();
  // The holder's program, as the user knows it.
  const std::string held = "the clipboard is held by another program: win32_clipboard_test.exe";
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().message, held);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message, held);
  ASSERT_FALSE(pasted);
  EXPECT_EQ(pasted.error().message, held);

  clipboard_reader clipboard;
  ASSERT_TRUE(clipboard.open());
  EXPECT_TRUE(clipboard.bytes(::RegisterClipboardFormatW(L"PNG")) ==
              media::encode_png(picture).value());
  EXPECT_EQ(position(clipboard.formats(), CF_HDROP), -1);
}

// EmptyClipboard makes the opening window the owner; with none, SetClipboardData may fail.
TEST(Win32Clipboard, FormatsAreStoredWithAWindowOfTheCallingThreadAsOwner) {
  static std::vector<DWORD> owner_threads;
  owner_threads.clear();
  const auto real = host::detail::set_clipboard_data;
  host::detail::set_clipboard_data = [](UINT format, HANDLE memory) -> HANDLE {
    HWND owner = ::GetClipboardOwner();
    owner_threads.push_back(owner != nullptr ? ::GetWindowThreadProcessId(owner, nullptr) : 0);
    return ::SetClipboardData(format, memory);
  };
  // From a worker, as the commands copy.
  std::thread worker([] {
    const DWORD self = ::GetCurrentThreadId();
    EXPECT_TRUE(host::put_image_on_clipboard(picture, source));
    EXPECT_TRUE(host::put_file_on_clipboard("C:\\x.gif"));
    ASSERT_EQ(owner_threads.size(), 7u);
    for (const DWORD thread : owner_threads)
      EXPECT_EQ(thread, self);
  });
  worker.join();
  host::detail::set_clipboard_data = real;
  // The data outlives the window that owned it.
  clipboard_reader clipboard;
  ASSERT_TRUE(clipboard.open());
  EXPECT_GE(position(clipboard.formats(), CF_HDROP), 0);
}

} // namespace
