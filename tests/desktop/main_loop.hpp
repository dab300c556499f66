#pragma once

#include <glib.h>

#include <chrono>
#include <future>
#include <thread>

namespace meme::testing_support {

// Keeps the main loop turning (the clipboard's requests and answers arrive there) until `work`,
// running on another thread, is done.
template <typename T> T pump_until(std::future<T> work) {
  while (work.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    g_main_context_iteration(nullptr, FALSE),
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return work.get();
}

} // namespace meme::testing_support
