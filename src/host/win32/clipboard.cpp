#include "host/win32/clipboard.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"
#include "host/win32/clipboard_open.hpp"
#include "media/clipboard_encodings.hpp"

#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace meme::host {

namespace {

constexpr std::size_t bmp_file_header_size = 14; // past it a BMP file is a CF_DIBV5 bitmap
constexpr DWORD drop_effect_copy = 1;            // DROPEFFECT_COPY

std::string last_error() {
  return os_error_text(static_cast<int>(::GetLastError()));
}

// Movable global memory for one clipboard format, freed unless the clipboard took it.
class global_block {
public:
  explicit global_block(std::span<const std::byte> bytes) {
    m_memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (m_memory == nullptr)
      return;
    void *target = ::GlobalLock(m_memory);
    std::memcpy(target, bytes.data(), bytes.size());
    ::GlobalUnlock(m_memory);
  }
  ~global_block() {
    if (m_memory != nullptr)
      ::GlobalFree(m_memory);
  }
  global_block(const global_block &) = delete;
  global_block &operator=(const global_block &) = delete;

  [[nodiscard]] bool allocated() const { return m_memory != nullptr; }
  [[nodiscard]] HGLOBAL get() const { return m_memory; }
  void release() { m_memory = nullptr; }

private:
  HGLOBAL m_memory = nullptr;
};

std::span<const std::byte> bytes_of(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

struct clipboard_format {
  UINT id;
  std::span<const std::byte> bytes;
};

// Empties the clipboard and stores the formats in their order. The memory is prepared before
// the clipboard is opened, so it is held only while the formats are stored.
result<void> put_on_clipboard(std::span<const clipboard_format> formats) {
  std::vector<std::unique_ptr<global_block>> blocks;
  for (const auto &format : formats) {
    blocks.push_back(std::make_unique<global_block>(format.bytes));
    if (!blocks.back()->allocated())
      return fail("no memory for the clipboard: " + last_error());
  }
  auto opened = open_clipboard_waiting();
  if (!opened)
    return fail(std::move(opened).error());
  if (!::EmptyClipboard())
    return fail("the clipboard could not be emptied: " + last_error());
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // The clipboard owns the memory only once it has taken it; a refused block stays ours.
    if (detail::set_clipboard_data(formats[i].id, blocks[i]->get()) == nullptr)
      return fail("the clipboard refused a format: " + last_error());
    blocks[i]->release();
  }
  return {};
}

// CF_HTML with the NUL that readers of the clipboard's text formats expect.
std::string html_text(const std::string &utf8_path) {
  std::string html = media::cf_html(media::picture_html(utf8_path));
  html.push_back('\0');
  return html;
}

result<UINT> registered_format(const wchar_t *name) {
  const UINT id = ::RegisterClipboardFormatW(name);
  if (id == 0)
    return fail("the clipboard format " + win32::narrow(name) +
                " could not be registered: " + last_error());
  return id;
}

// The shell expects full paths with backslashes.
result<std::wstring> full_path(const std::string &utf8_path) {
  const std::wstring path = win32::widen(utf8_path);
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (path.empty() || needed == 0)
    return fail("the path cannot be used: " + last_error());
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed)
    return fail("the path cannot be used: " + last_error());
  full.resize(length);
  return full;
}

// DROPFILES, then the wide names, each ended by a NUL, and a NUL that ends the list.
std::string drop_list_of(std::span<const std::wstring> names) {
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::string drop(sizeof header, '\0');
  std::memcpy(drop.data(), &header, sizeof header);
  for (const auto &name : names)
    drop.append(reinterpret_cast<const char *>(name.c_str()), (name.size() + 1) * sizeof(wchar_t));
  drop.append(sizeof(wchar_t), '\0');
  return drop;
}

} // namespace

detail::set_clipboard_data_call detail::set_clipboard_data = ::SetClipboardData;

result<void> put_image_on_clipboard(const media::rgba_image &image,
                                    const std::string &source_path) {
  auto png_format = registered_format(L"PNG");
  if (!png_format)
    return fail(png_format.error());
  auto html_format = registered_format(L"HTML Format");
  if (!html_format)
    return fail(html_format.error());
  auto png = media::encode_png(image);
  if (!png)
    return fail(png.error());
  const std::string dib = media::encode_dib_over_white(image);
  const std::string bmp = media::encode_bmp_v5(image);
  const std::string html = html_text(source_path);
  // The opaque CF_DIB before CF_DIBV5: a reader that takes the first bitmap gets no black.
  const clipboard_format formats[] = {
      {png_format.value(), bytes_of(png.value())},
      {CF_DIB, bytes_of(dib)},
      {CF_DIBV5, bytes_of(std::string_view(bmp).substr(bmp_file_header_size))},
      {html_format.value(), bytes_of(html)},
  };
  return put_on_clipboard(formats);
}

result<std::string> file_drop_list(const std::string &utf8_path) {
  return full_path(utf8_path).transform(
      [](const std::wstring &full) { return drop_list_of(std::span(&full, 1)); });
}

result<void> put_file_on_clipboard(const std::string &utf8_path) {
  return put_files_on_clipboard({utf8_path});
}

result<void> put_files_on_clipboard(const std::vector<std::string> &utf8_paths) {
  if (utf8_paths.empty())
    return fail("no file to copy");
  auto effect_format = registered_format(CFSTR_PREFERREDDROPEFFECT);
  if (!effect_format)
    return fail(effect_format.error());
  auto html_format = registered_format(L"HTML Format");
  if (!html_format)
    return fail(html_format.error());
  std::vector<std::wstring> names;
  std::string pictures;
  for (const auto &utf8_path : utf8_paths) {
    auto full = full_path(utf8_path);
    if (!full)
      return fail(full.error());
    pictures += media::picture_html(win32::narrow(full.value()));
    names.push_back(std::move(full).value());
  }
  const std::string drop = drop_list_of(names);
  const std::string_view effect(reinterpret_cast<const char *>(&drop_effect_copy),
                                sizeof drop_effect_copy);
  std::string html = media::cf_html(pictures);
  html.push_back('\0');
  const clipboard_format formats[] = {
      {CF_HDROP, bytes_of(drop)},
      {effect_format.value(), bytes_of(effect)},
      {html_format.value(), bytes_of(html)},
  };
  return put_on_clipboard(formats);
}

} // namespace meme::host
