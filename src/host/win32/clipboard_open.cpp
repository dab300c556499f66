#include "host/win32/clipboard_open.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"

#include <algorithm>
#include <thread>
#include <utility>

namespace meme::host {

namespace {

constexpr auto first_pause = std::chrono::milliseconds(5);
constexpr auto longest_pause = std::chrono::milliseconds(200);

std::wstring file_name_of(const std::wstring &path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring process_file_name(DWORD process_id) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr)
    return {};
  std::wstring path(MAX_PATH * 4, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  const bool named = ::QueryFullProcessImageNameW(process, 0, path.data(), &size) != 0;
  ::CloseHandle(process);
  if (!named)
    return {};
  path.resize(size);
  return file_name_of(path);
}

std::wstring window_title(HWND window) {
  std::wstring title(256, L'\0');
  title.resize(static_cast<std::size_t>(
      std::max(0, ::GetWindowTextW(window, title.data(), static_cast<int>(title.size())))));
  return title;
}

// A window of this thread that owns what the clipboard is given; it needs no class of its own.
HWND new_owner_window() {
  return ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

} // namespace

open_clipboard::open_clipboard(open_clipboard &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)) {}

open_clipboard::~open_clipboard() {
  if (m_owner == nullptr)
    return;
  ::CloseClipboard();
  ::DestroyWindow(m_owner);
}

std::string clipboard_holder() {
  HWND holder = ::GetOpenClipboardWindow();
  if (holder == nullptr)
    return {};
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(holder, &process_id);
  std::wstring name = process_id != 0 ? process_file_name(process_id) : std::wstring();
  if (name.empty())
    name = window_title(holder);
  return win32::narrow(name);
}

result<open_clipboard> open_clipboard_waiting(std::chrono::milliseconds patience) {
  HWND owner = new_owner_window();
  if (owner == nullptr)
    return fail("the clipboard could not be opened: " +
                os_error_text(static_cast<int>(::GetLastError())));
  const auto give_up = std::chrono::steady_clock::now() + patience;
  auto pause = first_pause;
  for (;;) {
    if (::OpenClipboard(owner))
      return open_clipboard(owner);
    const DWORD error = ::GetLastError();
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) {
      const std::string holder = clipboard_holder();
      ::DestroyWindow(owner);
      if (!holder.empty())
        return fail("the clipboard is held by another program: " + holder);
      return fail("the clipboard is held by another program: " +
                  os_error_text(static_cast<int>(error)));
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, give_up - now));
    pause = std::min(pause * 2, longest_pause);
  }
}

} // namespace meme::host
