#pragma once

namespace meme {

// Lowers the calling thread's priority below the window's and the commands' work: background
// upkeep that must never be felt. Nothing happens where the system refuses.
void lower_this_thread_priority();

} // namespace meme
