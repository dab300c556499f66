#include "host/gtk/page_events.hpp"

#include <nlohmann/json.hpp>

namespace meme::host {

void page_events::attach(WebKitWebView *view) {
  m_view = view;
}

void page_events::send(std::string_view name, std::string detail_json) {
  // The detail is JSON made by a command; the name goes in as a JSON string, so neither can
  // become script of its own.
  std::string script = "window.dispatchEvent(new CustomEvent(" + nlohmann::json(name).dump() +
                       ",{detail:" + detail_json + "}))";
  m_ui.run_on_main([this, script = std::move(script)] {
    if (m_view != nullptr)
      webkit_web_view_evaluate_javascript(m_view, script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
  });
}

} // namespace meme::host
