#include "commands/sticker_folders.hpp"

#include <cstdlib>

namespace meme {

sticker_roots this_user_sticker_roots() {
  sticker_roots roots;
  const char *home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    roots.home = home;
  const char *config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/')
    roots.config = config;
  else if (roots.home)
    roots.config = *roots.home / ".config";
  return roots;
}

} // namespace meme
