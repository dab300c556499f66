// Keeping pictures from the Windows clipboard and from drops: the clipboard set as another
// program sets it, a drop's data object as the shell hands it over.
#include "commands/import_pictures.hpp"
#include "core/native_path.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/clipboard.hpp"
#include "host/win32/clipboard_read.hpp"
#include "host/win32/picture_drop.hpp"
#include "media/clipboard_encodings.hpp"

#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

// The clipboard reading of the real host, the rest of the application left out.
class clipboard_app final : public app_handle {
public:
  result<fs::path> app_data_dir() override { return fail("none"); }
  std::optional<std::string> pick_folder(const std::optional<std::string> &) override {
    return std::nullopt;
  }
  void send_event(std::string_view, std::string) override {}
  result<void> start_installer(const installer_file &) override { return fail("none"); }
  result<picture_sources> read_clipboard_pictures() override {
    return host::read_clipboard_pictures();
  }
};

std::string utf8(const fs::path &p) {
  return win32::narrow(p.wstring());
}

// A CF_HDROP block naming `files`, wide.
std::string hdrop_of(const std::vector<std::string> &files) {
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::wstring names;
  for (const auto &f : files)
    names += win32::widen(f) + L'\0';
  names += L'\0';
  std::string block(sizeof header + names.size() * sizeof(wchar_t), '\0');
  std::memcpy(block.data(), &header, sizeof header);
  std::memcpy(block.data() + sizeof header, names.data(), names.size() * sizeof(wchar_t));
  return block;
}

UINT registered(const wchar_t *name) {
  return ::RegisterClipboardFormatW(name);
}

// Another program empties the clipboard and puts these formats on it.
void set_clipboard(const std::vector<std::pair<UINT, std::string>> &formats) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ASSERT_TRUE(::EmptyClipboard());
  for (const auto &[format, bytes] : formats) {
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
    ASSERT_NE(::SetClipboardData(format, memory), nullptr);
  }
  ::CloseClipboard();
}

std::string wide_text(const std::wstring &text) {
  return std::string(reinterpret_cast<const char *>(text.c_str()),
                     (text.size() + 1) * sizeof(wchar_t));
}

std::string read_all(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::wstring> entries(const fs::path &dir) {
  std::set<std::wstring> names;
  for (const auto &e : fs::directory_iterator(dir))
    names.insert(e.path().filename().wstring());
  return names;
}

// A drop's data object: the formats it holds, each in global memory.
class fake_data_object final : public IDataObject {
public:
  explicit fake_data_object(std::map<UINT, std::string> formats) : m_formats(std::move(formats)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **out) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
      *out = static_cast<IDataObject *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; } // lives on the test's stack

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC *wanted, STGMEDIUM *medium) override {
    if (QueryGetData(wanted) != S_OK)
      return DV_E_FORMATETC;
    const std::string &bytes = m_formats.at(wanted->cfFormat);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *wanted) override {
    return (wanted->tymed & TYMED_HGLOBAL) && m_formats.count(wanted->cfFormat) ? S_OK
                                                                                : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

private:
  ULONG m_refs = 1;
  std::map<UINT, std::string> m_formats;
};

} // namespace

TEST(Win32Import, EachClipboardFormatIsKept) {
  const media::rgba_image sample = sample_rgba();
  const std::string png = media::encode_png(sample).value();
  const std::string bmp = bmp24(sample);
  temp_dir root; // one per test: a second would be the same folder
  const fs::path source = root / "elsewhere";
  fs::create_directories(source);
  write_bytes(source / path_from_utf8("跳舞 #1.gif"), tiny_gif());
  write_bytes(source / "notes.txt", "not a picture");

  struct format_case {
    const char *label;
    std::vector<std::pair<UINT, std::string>> formats;
    std::wstring name_start, extension;
    std::string bytes; // empty: a PNG of the sample's pixels, made from a bitmap
  };
  const format_case cases[] = {
      {"CF_HDROP, a DIB beside it",
       {{CF_HDROP, hdrop_of({utf8(source / path_from_utf8("跳舞 #1.gif"))})},
        {CF_DIB, bmp.substr(14)}},
       L"跳舞 #1",
       L".gif",
       tiny_gif()},
      {"GIF before PNG",
       {{registered(L"PNG"), png}, {registered(L"GIF"), tiny_gif()}},
       L"粘贴_",
       L".gif",
       tiny_gif()},
      {"PNG", {{registered(L"PNG"), png}, {CF_DIB, bmp.substr(14)}}, L"粘贴_", L".png", png},
      {"CF_DIBV5 alone",
       {{CF_DIBV5, media::encode_bmp_v5(sample).substr(14)}},
       L"粘贴_",
       L".png",
       ""},
      {"CF_DIB alone", {{CF_DIB, bmp.substr(14)}}, L"粘贴_", L".png", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path folder = root / c.label;
    fs::create_directories(folder);
    set_clipboard(c.formats);
    clipboard_app app;
    auto kept = import_clipboard(app, utf8(folder));
    ASSERT_TRUE(kept) << kept.error();
    ASSERT_EQ(kept.value().added.size(), 1u);
    const fs::path added = win32::widen(kept.value().added[0]);
    EXPECT_EQ(added.filename().wstring().rfind(c.name_start, 0), 0u);
    EXPECT_EQ(added.extension().wstring(), c.extension);
    if (!c.bytes.empty()) {
      EXPECT_TRUE(read_all(added) == c.bytes);
    } else {
      auto decoded = media::decode_png(read_all(added));
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(decoded.value().width, sample.width);
      EXPECT_EQ(decoded.value().height, sample.height);
    }
    EXPECT_EQ(entries(folder).size(), 1u); // no temporary file left
  }
}

TEST(Win32Import, TextAloneAndNothingAtAll) {
  temp_dir root; // one per test: a second would be the same folder
  const fs::path folder = root / "pictures", source = root / "elsewhere";
  fs::create_directories(folder);
  fs::create_directories(source);
  clipboard_app app;
  set_clipboard({{CF_UNICODETEXT, wide_text(L"开心 cat")}});
  auto text = import_clipboard(app, utf8(folder));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text.value().text, "开心 cat");

  set_clipboard({});
  auto empty = import_clipboard(app, utf8(folder));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "剪贴板是空的");

  write_bytes(source / "notes.txt", "not a picture");
  set_clipboard({{CF_HDROP, hdrop_of({utf8(source / "notes.txt"), utf8(source / "gone.png")})}});
  auto bad = import_clipboard(app, utf8(folder));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "「notes.txt」 不是图片；「gone.png」 已不存在");
  EXPECT_TRUE(entries(folder).empty());
}

TEST(Win32Import, TheDropTargetTakesPicturesButNotItsOwnDrag) {
  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
  std::vector<picture_sources> dropped;
  IDropTarget *target = host::new_picture_drop_target(
      [&](picture_sources sources) { dropped.push_back(std::move(sources)); });
  const std::string png = media::encode_png(sample_rgba()).value();
  fake_data_object picture({{registered(L"PNG"), png}});
  fake_data_object files({{CF_HDROP, hdrop_of({"C:\\表情\\开心.gif", "D:\\b.png"})}});
  fake_data_object text({{CF_UNICODETEXT, wide_text(L"hello")}});

  const auto drop = [&](IDataObject *data) {
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, {10, 10}, &effect), S_OK);
    const DWORD entered = effect;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->Drop(data, 0, {10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, entered);
    return effect;
  };
  EXPECT_EQ(drop(&picture), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(drop(&files), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(drop(&text), static_cast<DWORD>(DROPEFFECT_NONE));
  host::set_own_drag_running(true);
  EXPECT_EQ(drop(&picture), static_cast<DWORD>(DROPEFFECT_NONE));
  host::set_own_drag_running(false);

  ASSERT_EQ(dropped.size(), 2u);
  ASSERT_EQ(dropped[0].data.size(), 1u);
  EXPECT_EQ(dropped[0].data[0].type, "image/png");
  EXPECT_TRUE(dropped[0].data[0].bytes == png);
  EXPECT_EQ(dropped[1].files, (std::vector<std::string>{"C:\\表情\\开心.gif", "D:\\b.png"}));
  target->Release();

  ::OleUninitialize();
}
