#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace meme::host {

// The view whose page receives events from commands; set once on the main thread.
void attach_page_events(WebKitWebView *view);

// Dispatches `new CustomEvent(name, {detail})` on the page's window from the main thread.
// Safe from any thread; dropped when no view is attached.
void send_page_event(std::string_view name, std::string detail_json);

} // namespace meme::host
