#include "host/win32/global_shortcut.hpp"

#include "core/os_error.hpp"

namespace meme::host {

result<void> take_global_shortcut(HWND window) {
  // MOD_NOREPEAT: holding the keys down brings the window once, not on every repeat.
  if (!::RegisterHotKey(window, search_hotkey_id, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'M')) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_HOTKEY_ALREADY_REGISTERED)
      return fail("another program holds it");
    return fail(os_error_text(static_cast<int>(code)));
  }
  return {};
}

} // namespace meme::host
