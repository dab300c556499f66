// Keeping pictures from the Windows clipboard and from drops: the clipboard set as another
// program sets it, a drop's data object as the shell hands it over.
#include "commands/import_pictures.hpp"
#include "core/native_path.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/clipboard.hpp"
#include "host/win32/clipboard_read.hpp"
#include "host/win32/com_support.hpp"
#include "media/clipboard_encodings.hpp"

#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>
#include <psapi.h>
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

// The most memory this process has held so far (its peak working set).
std::uint64_t peak_memory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  EXPECT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters));
  return counters.PeakWorkingSetSize;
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
class fake_data_object final : public host::com_object<IDataObject> {
public:
  explicit fake_data_object(std::map<UINT, std::string> formats) : m_formats(std::move(formats)) {}
  // Hands over `format` as a block of `size` bytes that nobody has written (no page of it taken).
  fake_data_object(UINT format, SIZE_T size) : m_untouched{format, size} {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC *wanted, STGMEDIUM *medium) override {
    if (QueryGetData(wanted) != S_OK)
      return DV_E_FORMATETC;
    HGLOBAL memory = nullptr;
    if (wanted->cfFormat == m_untouched.first) {
      memory = ::GlobalAlloc(GMEM_MOVEABLE, m_untouched.second);
    } else {
      const std::string &bytes = m_formats.at(wanted->cfFormat);
      memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
      ::GlobalUnlock(memory);
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *wanted) override {
    const bool held = m_formats.count(wanted->cfFormat) || wanted->cfFormat == m_untouched.first;
    return (wanted->tymed & TYMED_HGLOBAL) && held ? S_OK : DV_E_FORMATETC;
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
  void last_released() override {} // lives on the test's stack
  std::map<UINT, std::string> m_formats;
  std::pair<UINT, SIZE_T> m_untouched{0, 0};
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

TEST(Win32Import, DataThatOnlyStartsAsAPictureIsRefused) {
  temp_dir root; // one per test: a second would be the same folder
  const fs::path folder = root / "pictures";
  fs::create_directories(folder);
  const std::string zeros(4096, '\0');
  const std::string bmp = bmp24(sample_rgba());
  struct fake_case {
    const char *label;
    UINT format;
    std::string bytes;
  };
  const fake_case cases[] = {
      {"PNG", registered(L"PNG"), std::string("\x89PNG\r\n\x1a\n", 8) + zeros},
      {"GIF", registered(L"GIF"), "GIF89a" + zeros},
      {"CF_DIB cut short", CF_DIB, bmp.substr(14, 40)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    set_clipboard({{c.format, c.bytes}});
    clipboard_app app;
    auto kept = import_clipboard(app, utf8(folder));
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().message.rfind("图片无法读取：", 0), 0u) << kept.error();
    EXPECT_TRUE(entries(folder).empty());
  }
}

// A data object as the shell hands one over (a drag, the OLE clipboard): files, else a picture.
TEST(Win32Import, ADataObjectOffersItsFilesOrItsPicture) {
  const std::string png = media::encode_png(sample_rgba()).value();
  fake_data_object picture({{registered(L"PNG"), png}});
  fake_data_object files({{CF_HDROP, hdrop_of({"C:\\表情\\开心.gif", "D:\\b.png"})}});
  fake_data_object text({{CF_UNICODETEXT, wide_text(L"hello")}});

  const picture_sources from_picture = host::sources_of_data_object(&picture);
  ASSERT_EQ(from_picture.data.size(), 1u);
  EXPECT_EQ(from_picture.data[0].type, "image/png");
  EXPECT_TRUE(from_picture.data[0].bytes == png);
  EXPECT_EQ(host::sources_of_data_object(&files).files,
            (std::vector<std::string>{"C:\\表情\\开心.gif", "D:\\b.png"}));
  const picture_sources from_text = host::sources_of_data_object(&text);
  EXPECT_TRUE(from_text.files.empty() && from_text.data.empty());
}

// Names from drops and file lists pass the checks every other name passes: one the folder
// could not hold (a stream of another file, a reserved character) is kept under the pasted name.
TEST(Win32Import, ADroppedNameTheFolderCannotHoldGetsThePastedName) {
  std::tm now{};
  now.tm_year = 2026 - 1900;
  now.tm_mon = 11;
  now.tm_mday = 18;
  now.tm_hour = 13;
  now.tm_min = 5;
  now.tm_sec = 9;
  struct name_case {
    std::string_view name, ext, kept;
  };
  const name_case cases[] = {
      {"开心.gif", "gif", "开心.gif"},
      {"notes", "png", "notes.png"},
      {"pic.png:secret", "png", "粘贴_20261218_130509.png"}, // would write a stream of pic.png
      {"pic.png::$DATA", "png", "粘贴_20261218_130509.png"},
      {"a<b>.gif", "gif", "粘贴_20261218_130509.gif"},
      {"who?.jpg", "jpg", "粘贴_20261218_130509.jpg"},
      {"a|b*.webp", "webp", "粘贴_20261218_130509.webp"},
      {"say \"hi\".png", "png", "粘贴_20261218_130509.png"},
      {"tab\t.png", "png", "粘贴_20261218_130509.png"},
      {"trailing.png.", "png", "粘贴_20261218_130509.png"},
      {"trailing.png ", "png", "粘贴_20261218_130509.png"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kept_file_name(c.name, c.ext, now), c.kept);
  }
}

// Memory measured in this process: an offer over the limit is refused by its size, no page of
// it read. The blocks are 1.1 GiB that nobody wrote, so only a copy would make them resident.
TEST(Win32Import, OversizedPicturesAreRefusedBeforeAnyCopy) {
  const SIZE_T offer = (SIZE_T{11} << 30) / 10;
  temp_dir root; // one per test: a second would be the same folder
  const fs::path folder = root / "pictures";
  fs::create_directories(folder);

  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
  fake_data_object huge(registered(L"PNG"), offer);
  std::uint64_t before = peak_memory();
  const picture_sources dropped = host::sources_of_data_object(&huge);
  EXPECT_LT(peak_memory() - before, offer / 16) << "the drop's block was read";
  ASSERT_EQ(dropped.data.size(), 1u);
  EXPECT_TRUE(dropped.data[0].bytes.empty());
  EXPECT_EQ(dropped.data[0].refused_size, offer);
  auto kept = import_pictures(utf8(folder), dropped, std::tm{});
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().message, "图片太大，没有保存");
  ::OleUninitialize();

  ASSERT_TRUE(::OpenClipboard(nullptr));
  ASSERT_TRUE(::EmptyClipboard());
  ASSERT_NE(::SetClipboardData(registered(L"PNG"), ::GlobalAlloc(GMEM_MOVEABLE, offer)), nullptr);
  ::CloseClipboard();
  // The system's own cost of handing the block over (Wine brings it from its server), once:
  // only what the import takes beyond that counts.
  ASSERT_TRUE(::OpenClipboard(nullptr));
  EXPECT_EQ(::GlobalSize(::GetClipboardData(registered(L"PNG"))), offer);
  ::CloseClipboard();
  clipboard_app app;
  before = peak_memory();
  auto pasted = import_clipboard(app, utf8(folder));
  EXPECT_LT(peak_memory() - before, offer / 16) << "the clipboard's block was copied";
  ASSERT_FALSE(pasted);
  EXPECT_EQ(pasted.error().message, "图片太大，没有保存");
  EXPECT_TRUE(entries(folder).empty());
  set_clipboard({});
}
