#include "core/thread_priority.hpp"

#include <windows.h>

namespace meme {

void lower_this_thread_priority() {
  (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

} // namespace meme
