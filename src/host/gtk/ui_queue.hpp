#pragma once

#include <functional>

namespace meme::host {

// Runs closures on the GTK main thread: workers hand their results to the thread that owns the
// web view. GLib's default main context is the queue itself, so this holds nothing.
class ui_queue {
public:
  // At once when called there, otherwise as soon as the main loop gets to it. Safe from any
  // thread; tasks run in the order posted.
  void run_on_main(std::function<void()> task);
};

} // namespace meme::host
