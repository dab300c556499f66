#include "host/win32/clipboard_read.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/clipboard_open.hpp"

#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <cwchar>
#include <functional>
#include <thread>

namespace meme::host {

namespace {

// A format's bytes, or nothing when it is not offered.
using format_reader = std::function<std::optional<std::string>(UINT format)>;

std::optional<std::string> bytes_of_global(HGLOBAL memory) {
  if (memory == nullptr)
    return std::nullopt;
  const auto *p = static_cast<const char *>(::GlobalLock(memory));
  if (p == nullptr)
    return std::nullopt;
  std::string bytes(p, ::GlobalSize(memory));
  ::GlobalUnlock(memory);
  return bytes;
}

struct picture_format {
  const wchar_t *registered; // nullptr: a standard format
  UINT standard;
  const char *type;
};

// In the order an import prefers them: whole pictures first (a GIF keeps its animation), then
// the bitmap with alpha, then the plain one.
const picture_format picture_formats[] = {
    {L"GIF", 0, "image/gif"},
    {L"PNG", 0, "image/png"},
    {nullptr, CF_DIBV5, "image/dib"},
    {nullptr, CF_DIB, "image/dib"},
};

picture_sources read_sources(const format_reader &read) {
  picture_sources sources;
  if (auto drop = read(CF_HDROP)) {
    sources.files = files_of_hdrop(*drop);
    if (!sources.files.empty())
      return sources;
  }
  for (const auto &f : picture_formats) {
    const UINT id = f.registered ? ::RegisterClipboardFormatW(f.registered) : f.standard;
    if (id == 0)
      continue;
    if (auto bytes = read(id); bytes && !bytes->empty()) {
      sources.data.push_back({std::move(*bytes), f.type});
      return sources;
    }
  }
  if (auto text = read(CF_UNICODETEXT); text && text->size() >= sizeof(wchar_t)) {
    std::wstring wide(text->size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), text->data(), wide.size() * sizeof(wchar_t));
    wide.resize(std::wcslen(wide.c_str()));
    sources.text = win32::narrow(wide);
  }
  return sources;
}

} // namespace

std::vector<std::string> files_of_hdrop(std::string_view block) {
  std::vector<std::string> files;
  if (block.size() < sizeof(DROPFILES))
    return files;
  DROPFILES header;
  std::memcpy(&header, block.data(), sizeof header);
  if (header.pFiles >= block.size())
    return files;
  std::string_view names = block.substr(header.pFiles);
  if (header.fWide) {
    std::wstring wide(names.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), names.data(), wide.size() * sizeof(wchar_t));
    for (std::size_t at = 0; at < wide.size();) {
      const std::size_t end = wide.find(L'\0', at);
      if (end == at || end == std::wstring::npos)
        break;
      files.push_back(win32::narrow(std::wstring_view(wide).substr(at, end - at)));
      at = end + 1;
    }
    return files;
  }
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    if (end == at || end == std::string_view::npos)
      break;
    const std::string_view name = names.substr(at, end - at);
    const int length =
        ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                          length);
    files.push_back(win32::narrow(wide));
    at = end + 1;
  }
  return files;
}

result<picture_sources> read_clipboard_pictures() {
  auto opened = open_clipboard_waiting();
  if (!opened)
    return fail(std::move(opened).error());
  return read_sources([](UINT format) -> std::optional<std::string> {
    if (!::IsClipboardFormatAvailable(format))
      return std::nullopt;
    return bytes_of_global(::GetClipboardData(format));
  });
}

picture_sources sources_of_data_object(IDataObject *data) {
  return read_sources([data](UINT format) -> std::optional<std::string> {
    FORMATETC wanted{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&wanted, &medium) != S_OK)
      return std::nullopt;
    std::optional<std::string> bytes;
    if (medium.tymed == TYMED_HGLOBAL)
      bytes = bytes_of_global(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return bytes;
  });
}

} // namespace meme::host
