#pragma once

#include "commands/app_handle.hpp"
#include "core/result.hpp"

#include <string>
#include <vector>

namespace meme {

// Every rename of pictures the page asks for (a save, a pass over a tag, an undo) comes here
// once done, a whole batch at a time: what must follow the application's own renames hooks in
// here. The recently sent list and the send counts follow the pictures; the renames stand whatever becomes of it.
void follow_renames(app_handle &app, const std::vector<std::string> &from,
                    const std::vector<result<std::string>> &outcomes);

} // namespace meme
