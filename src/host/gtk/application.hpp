#pragma once

namespace meme::host {

// Opens the main window and runs the GTK loop until it is closed, then ends the process. When
// the application cannot be built or run, writes why to stderr and exits with status 101.
[[noreturn]] void run_application(int argc, char **argv);

} // namespace meme::host
