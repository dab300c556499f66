#pragma once

#include "bridge/dispatcher.hpp"
#include "host/gtk/ui_queue.hpp"

#include <webkit2/webkit2.h>

namespace meme::host {

// The page's end of the command bridge: window.webkit.messageHandlers.ipc.postMessage(text) with
// text = {"cmd": name, "args": {...}} resolves with the result's JSON text or rejects with the
// error text. Each command answers when it finishes, in any order.
void install_bridge_transport(WebKitUserContentManager *content, dispatcher &commands,
                              ui_queue &ui);

} // namespace meme::host
