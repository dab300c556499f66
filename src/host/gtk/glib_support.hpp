#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>

namespace meme::host {

struct g_unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using g_ptr = std::unique_ptr<T, g_unref>;

// Runs `task` on the GTK main thread: at once when called there, otherwise as soon as the main
// loop gets to it. Safe from any thread.
void run_on_main(std::function<void()> task);

} // namespace meme::host
