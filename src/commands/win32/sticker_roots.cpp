#include "commands/sticker_folders.hpp"

#include "core/win32/known_folders.hpp"

#include <knownfolders.h>

namespace meme {

sticker_roots this_user_sticker_roots() {
  sticker_roots roots;
  if (auto documents = win32::known_folder_path(FOLDERID_Documents))
    roots.documents = std::move(documents).value();
  return roots;
}

} // namespace meme
