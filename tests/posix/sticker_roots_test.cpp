// The saved stickers of QQ for Linux and of QQ in a wine prefix are looked for under HOME and
// XDG_CONFIG_HOME as the user's environment sets them.
#include "commands/sticker_folders.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::temp_dir;

TEST(StickerRoots, HomeAndConfigComeFromTheEnvironment) {
  temp_dir home;
  ::setenv("HOME", home.str().c_str(), 1);
  struct config_case {
    const char *config; // nullptr: unset
    fs::path expected;
  };
  const config_case cases[] = {
      {nullptr, home.path() / ".config"},
      {"/elsewhere/config", "/elsewhere/config"},
      {"relative/config", home.path() / ".config"}, // not absolute: as if unset
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.config ? c.config : "unset");
    if (c.config)
      ::setenv("XDG_CONFIG_HOME", c.config, 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    const sticker_roots roots = this_user_sticker_roots();
    EXPECT_EQ(roots.home, home.path());
    EXPECT_EQ(roots.config, c.expected);
    EXPECT_FALSE(roots.documents);
  }
}
