#include "host/win32/clipboard_read.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/clipboard_open.hpp"

#include <shlobj.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <thread>

namespace meme::host {

namespace {

// A format's bytes as offered, or its size alone when that passed the reader's limit.
struct format_bytes {
  shared_bytes bytes;
  std::uint64_t refused_size = 0;
};

// A format's bytes, or nothing when it is not offered. The size is asked before anything is
// copied: an offer over `limit` is refused by it.
using format_reader = std::function<std::optional<format_bytes>(UINT format, std::uint64_t limit)>;

constexpr std::uint64_t no_limit = UINT64_MAX;

// A copy of global memory that the system keeps (the clipboard's, valid while it is open).
std::optional<format_bytes> copy_of_global(HGLOBAL memory, std::uint64_t limit) {
  if (memory == nullptr)
    return std::nullopt;
  const SIZE_T size = ::GlobalSize(memory);
  if (size > limit)
    return format_bytes{{}, size};
  const auto *p = static_cast<const char *>(::GlobalLock(memory));
  if (p == nullptr)
    return std::nullopt;
  std::string bytes(p, size);
  ::GlobalUnlock(memory);
  return format_bytes{std::move(bytes)};
}

// A drop's memory, ours to release: kept locked and seen where it is until the bytes go.
std::optional<format_bytes> kept_medium(STGMEDIUM medium, std::uint64_t limit) {
  const bool global = medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr;
  const SIZE_T size = global ? ::GlobalSize(medium.hGlobal) : 0;
  const char *p =
      global && size <= limit ? static_cast<const char *>(::GlobalLock(medium.hGlobal)) : nullptr;
  if (p == nullptr) {
    ::ReleaseStgMedium(&medium);
    if (global && size > limit)
      return format_bytes{{}, size};
    return std::nullopt;
  }
  if (medium.pUnkForRelease != nullptr) {
    // Released through an object of the drop's thread: copied, and given back here.
    std::string bytes(p, size);
    ::GlobalUnlock(medium.hGlobal);
    ::ReleaseStgMedium(&medium);
    return format_bytes{std::move(bytes)};
  }
  std::shared_ptr<STGMEDIUM> owner(new STGMEDIUM(medium), [](STGMEDIUM *m) {
    ::GlobalUnlock(m->hGlobal);
    ::ReleaseStgMedium(m);
    delete m;
  });
  return format_bytes{shared_bytes(std::move(owner), std::string_view(p, size))};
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
  if (auto drop = read(CF_HDROP, max_file_list_bytes)) {
    sources.files = files_of_hdrop(drop->bytes.view());
    if (!sources.files.empty())
      return sources;
  }
  for (const auto &f : picture_formats) {
    const UINT id = f.registered ? ::RegisterClipboardFormatW(f.registered) : f.standard;
    if (id == 0)
      continue;
    auto offered = read(id, max_pasted_picture_bytes);
    if (!offered || (offered->bytes.empty() && offered->refused_size == 0))
      continue;
    sources.data.push_back({std::move(offered->bytes), f.type, offered->refused_size});
    return sources;
  }
  if (auto text = read(CF_UNICODETEXT, no_limit); text && text->bytes.size() >= sizeof(wchar_t)) {
    const std::string_view bytes = text->bytes.view();
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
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
  // Copied while the clipboard is still open: its handles are the clipboard's until it closes.
  return read_sources([](UINT format, std::uint64_t limit) -> std::optional<format_bytes> {
    if (!::IsClipboardFormatAvailable(format))
      return std::nullopt;
    return copy_of_global(::GetClipboardData(format), limit);
  });
}

picture_sources sources_of_data_object(IDataObject *data) {
  return read_sources([data](UINT format, std::uint64_t limit) -> std::optional<format_bytes> {
    FORMATETC wanted{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&wanted, &medium) != S_OK)
      return std::nullopt;
    return kept_medium(medium, limit);
  });
}

} // namespace meme::host
