#include "host/win32/remembered_window.hpp"

#include "host/win32/app_identity.hpp"
#include "host/win32/window_size.hpp"

#include <cstdio>
#include <vector>

namespace meme::host {

namespace {

std::vector<screen_area> monitor_work_areas() {
  std::vector<screen_area> areas;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(monitor, &info))
          reinterpret_cast<std::vector<screen_area> *>(data)->push_back(
              {info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
               info.rcWork.bottom - info.rcWork.top});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&areas));
  return areas;
}

} // namespace

int restore_window_geometry(HWND window, app_handle &app) {
  const auto kept = load_window_geometry(app);
  if (!kept)
    return SW_SHOWNORMAL;
  const SIZE least =
      frame_size_for(minimum_page_width, minimum_page_height, GetDpiForWindow(window));
  const auto placed = place_on_screens(*kept, monitor_work_areas(), least.cx, least.cy);
  if (!placed)
    return SW_SHOWNORMAL;
  SetWindowPos(window, nullptr, placed->x, placed->y, placed->width, placed->height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Maximised from this place, so a restore comes back to it.
  return placed->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}

window_geometry window_geometry_of(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  RECT normal{};
  if (!IsZoomed(window) && !IsIconic(window)) {
    GetWindowRect(window, &normal);
  } else {
    // The placement's rectangle is in work area coordinates: moved by the task bar's share.
    normal = placement.rcNormalPosition;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &info))
      OffsetRect(&normal, info.rcWork.left - info.rcMonitor.left,
                 info.rcWork.top - info.rcMonitor.top);
  }
  const bool maximized =
      IsZoomed(window) || (IsIconic(window) && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
  return {normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
          maximized};
}

void save_window_geometry_of(HWND window, app_handle &app) {
  if (auto saved = save_window_geometry(app, window_geometry_of(window)); !saved) {
    std::fprintf(stderr, "the window's geometry was not kept: %s\n", saved.error().message.c_str());
    std::fflush(stderr);
  }
}

} // namespace meme::host
