#pragma once

#include <string_view>
#include <vector>

namespace meme::host {

// GTK's XIM module asks for an X window of the web view's own, which turns the view's drawing
// area into a native child window; WebKitGTK's frames then never reach the screen. When GTK
// would take XIM, the window asks for these modules instead, in order: the GTK module of the
// framework XMODIFIERS names (it falls back to plain typing while its daemon is not running,
// and connects once it starts), then GTK's own simple context, which always exists.
[[nodiscard]] inline std::vector<std::string_view>
modules_instead_of_xim(std::string_view xmodifiers) {
  std::vector<std::string_view> modules;
  // "@im=fcitx", possibly followed by other modifiers ("@im=ibus@foo=bar")
  constexpr std::string_view key = "@im=";
  if (const auto at = xmodifiers.find(key); at != std::string_view::npos) {
    auto name = xmodifiers.substr(at + key.size());
    name = name.substr(0, name.find('@'));
    if (name == "fcitx" || name == "fcitx5")
      modules.push_back("fcitx");
    else if (name == "ibus")
      modules.push_back("ibus");
  }
  modules.push_back("gtk-im-context-simple");
  return modules;
}

} // namespace meme::host
