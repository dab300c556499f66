#include "core/thread_priority.hpp"

#include <sys/resource.h>

namespace meme {

void lower_this_thread_priority() {
  // On Linux a nice value is the calling thread's own.
  (void)::setpriority(PRIO_PROCESS, 0, 19);
}

} // namespace meme
