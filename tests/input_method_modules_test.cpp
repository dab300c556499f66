#include "host/input_method_modules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(InputMethodModules, TheNamedFrameworksModuleFirstThenTheSimpleContext) {
  struct modules_case {
    std::string_view xmodifiers;
    std::vector<std::string_view> modules;
  };
  const modules_case cases[] = {
      {"@im=fcitx", {"fcitx", "gtk-im-context-simple"}},
      {"@im=fcitx5", {"fcitx", "gtk-im-context-simple"}},
      {"@im=ibus", {"ibus", "gtk-im-context-simple"}},
      {"@im=ibus@other=1", {"ibus", "gtk-im-context-simple"}},
      // an XIM-only server has no GTK module: plain typing beats a window that stops drawing
      {"@im=kinput2", {"gtk-im-context-simple"}},
      {"@im=none", {"gtk-im-context-simple"}},
      {"", {"gtk-im-context-simple"}},
      {"@im=", {"gtk-im-context-simple"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.xmodifiers));
    EXPECT_EQ(meme::host::modules_instead_of_xim(c.xmodifiers), c.modules);
  }
}

} // namespace
