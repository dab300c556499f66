#include "host/win32/main_window.hpp"

#include "host/win32/app_identity.hpp"
#include "host/win32/global_shortcut.hpp"
#include "host/win32/single_instance.hpp"
#include "host/win32/window_size.hpp"

#include <stdexcept>

namespace meme::host {

using namespace webview2;

namespace {

constexpr const wchar_t *window_class = main_window_class;
constexpr WORD icon_resource = 1; // the application icon in the program's resources

HICON program_icon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_resource),
                                       IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

} // namespace

main_window::main_window() {
  HINSTANCE program = GetModuleHandleW(nullptr);
  m_background = CreateSolidBrush(RGB(background_red, background_green, background_blue));
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.style = CS_HREDRAW | CS_VREDRAW;
  type.lpfnWndProc = window_procedure;
  type.hInstance = program;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = m_background;
  type.lpszClassName = window_class;
  type.hIcon = program_icon(GetSystemMetrics(SM_CXICON));
  type.hIconSm = program_icon(GetSystemMetrics(SM_CXSMICON));
  RegisterClassExW(&type);

  m_window =
      CreateWindowExW(0, window_class, product_name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, program, this);
  if (m_window == nullptr)
    throw std::runtime_error("the main window could not be created");
  m_tray.attach(m_window);

  // The inner size is in logical pixels: scaled for the monitor the window landed on.
  const UINT dpi = GetDpiForWindow(m_window);
  RECT frame{0, 0, MulDiv(window_width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
             MulDiv(window_height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

main_window::~main_window() {
  if (m_background != nullptr)
    DeleteObject(m_background);
}

void main_window::show(int command) {
  ShowWindow(m_window, command);
  UpdateWindow(m_window);
  SetForegroundWindow(m_window);
}

void main_window::attach(ICoreWebView2Controller *controller) {
  m_controller = com_ptr<ICoreWebView2Controller>::share(controller);
  fit_view();
}

void main_window::bring_to_front() {
  if (!IsWindowVisible(m_window))
    ShowWindow(m_window, SW_SHOW);
  if (IsIconic(m_window))
    ShowWindow(m_window, SW_RESTORE);
  // Allowed here: the process received the hotkey, the last input of the desktop.
  SetForegroundWindow(m_window);
  if (m_controller)
    m_controller->MoveFocus(move_focus_programmatic);
}

void main_window::set_close_to_tray(bool close_to_tray) {
  m_close_to_tray = close_to_tray;
  m_tray.set_shown(m_close_to_tray || !IsWindowVisible(m_window));
}

void main_window::show_in_tray_only() {
  if (!m_tray.set_shown(true))
    ShowWindow(m_window, SW_SHOWMINNOACTIVE);
}

void main_window::choose_from_tray(tray_choice choice) {
  switch (choice) {
  case tray_choice::show_window:
    bring_to_front();
    return;
  case tray_choice::quit:
    m_tray.set_shown(false);
    DestroyWindow(m_window);
    return;
  }
}

void main_window::fit_view() {
  if (!m_controller)
    return;
  RECT client{};
  GetClientRect(m_window, &client);
  m_controller->put_Bounds(client);
}

LRESULT main_window::handle_message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
  case WM_SIZE:
    if (m_controller) {
      // A minimised window's page is hidden, so the runtime can throttle it.
      m_controller->put_IsVisible(w == SIZE_MINIMIZED ? FALSE : TRUE);
      if (w != SIZE_MINIMIZED)
        fit_view();
    }
    return 0;
  case WM_MOVE:
    if (m_controller)
      m_controller->NotifyParentWindowPositionChanged();
    return 0;
  case WM_DPICHANGED: {
    const auto *suggested = reinterpret_cast<const RECT *>(l);
    SetWindowPos(m_window, nullptr, suggested->left, suggested->top,
                 suggested->right - suggested->left, suggested->bottom - suggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  case WM_SETFOCUS:
    if (m_controller)
      m_controller->MoveFocus(move_focus_programmatic);
    return 0;
  case WM_HOTKEY:
    if (w == search_hotkey_id) {
      bring_to_front();
      if (m_on_shortcut)
        m_on_shortcut();
    }
    return 0;
  case WM_GETMINMAXINFO: {
    // Never smaller than the page's layout holds at, scaled for the window's monitor.
    const SIZE least =
        frame_size_for(minimum_page_width, minimum_page_height, GetDpiForWindow(m_window));
    reinterpret_cast<MINMAXINFO *>(l)->ptMinTrackSize = {least.cx, least.cy};
    return 0;
  }
  case WM_SHOWWINDOW:
    // A page hidden in the tray is hidden for the runtime too.
    if (m_controller)
      m_controller->put_IsVisible(w ? TRUE : FALSE);
    return DefWindowProcW(m_window, message, w, l);
  case WM_CLOSE:
    // Hidden only where the icon shows, else nothing would bring the window back.
    if (m_close_to_tray && m_tray.set_shown(true)) {
      ShowWindow(m_window, SW_HIDE);
      return 0;
    }
    DestroyWindow(m_window);
    return 0;
  case tray_icon::callback_message:
    switch (LOWORD(l)) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      bring_to_front();
      return 0;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      if (const int chosen = m_tray.pick_from_menu(); chosen != 0)
        choose_from_tray(static_cast<tray_choice>(chosen));
      return 0;
    default:
      return 0;
    }
  case WM_DESTROY:
    m_tray.set_shown(false);
    if (m_on_destroy)
      m_on_destroy();
    PostQuitMessage(0);
    return 0;
  default:
    // A later start of the program: this window comes forward instead.
    if (message == activation_message()) {
      bring_to_front();
      return activation_answer;
    }
    if (message == tray_icon::taskbar_created_message()) {
      m_tray.restore();
      return 0;
    }
    return DefWindowProcW(m_window, message, w, l);
  }
}

LRESULT CALLBACK main_window::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto *self = static_cast<main_window *>(reinterpret_cast<CREATESTRUCTW *>(l)->lpCreateParams);
    self->m_window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (auto *self = reinterpret_cast<main_window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
    return self->handle_message(message, w, l);
  return DefWindowProcW(window, message, w, l);
}

} // namespace meme::host
