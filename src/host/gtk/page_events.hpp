#pragma once

#include "host/gtk/ui_queue.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace meme::host {

// Events from commands to the page: `new CustomEvent(name, {detail})` dispatched on the page's
// window, in the order sent from one thread.
class page_events {
public:
  explicit page_events(ui_queue &ui) : m_ui(ui) {}

  // The view whose page receives the events; main thread. Until then events are dropped.
  void attach(WebKitWebView *view);
  // Safe from any thread.
  void send(std::string_view name, std::string detail_json);

private:
  ui_queue &m_ui;
  WebKitWebView *m_view = nullptr; // main thread only; lives as long as the window
};

} // namespace meme::host
