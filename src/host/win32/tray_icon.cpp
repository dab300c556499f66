#include "host/win32/tray_icon.hpp"

#include "host/win32/app_identity.hpp"

#include <shellapi.h>

#include <cwchar>

namespace meme::host {

namespace {

constexpr UINT icon_id = 1;
constexpr WORD icon_resource = 1; // the application icon in the program's resources

} // namespace

UINT tray_icon::taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

bool tray_icon::notify(DWORD action) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = m_window;
  data.uID = icon_id;
  if (action != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callback_message;
    data.hIcon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    if (data.hIcon == nullptr)
      data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    std::wcsncpy(data.szTip, product_name, sizeof data.szTip / sizeof data.szTip[0] - 1);
  }
  return Shell_NotifyIconW(action, &data) != FALSE;
}

bool tray_icon::set_shown(bool shown) {
  if (shown == m_shown)
    return true;
  const bool done = notify(shown ? NIM_ADD : NIM_DELETE);
  m_shown = shown && done;
  return done;
}

void tray_icon::restore() {
  if (m_shown)
    notify(NIM_ADD);
}

int tray_icon::pick_from_menu() const {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr)
    return 0;
  AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(tray_choice::show_window), L"显示窗口");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(tray_choice::quit), L"退出");
  SetMenuDefaultItem(menu, static_cast<UINT>(tray_choice::show_window), FALSE);
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only while our window is in front.
  SetForegroundWindow(m_window);
  const int chosen = static_cast<int>(TrackPopupMenuEx(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, m_window, nullptr));
  PostMessageW(m_window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return chosen;
}

} // namespace meme::host
