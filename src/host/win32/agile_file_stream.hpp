#pragma once

#include "core/regular_file.hpp"

#include <objidl.h>

namespace meme::host {

// A read-only stream over a file that is already open and checked (by path, another file could
// stand there by now). It is agile (IAgileObject, and the free-threaded marshaler for IMarshal):
// the web view reads it on a thread of its own, never by way of the thread that made it, so a
// slow disk holds up no window. One reference, the caller's.
[[nodiscard]] IStream *new_agile_file_stream(regular_file file);

} // namespace meme::host
