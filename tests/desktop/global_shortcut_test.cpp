// Ctrl+Alt+M taken for the whole X display, pressed from outside the process with xdotool.
#include "host/gtk/global_shortcut.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace meme;

namespace {

// Turns the main loop, which receives the key events, until `done` or two seconds have passed.
template <typename F> bool pump_until(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done() && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

int xdotool(const std::string &args) {
  return std::system(("xdotool " + args).c_str());
}

class GlobalShortcut : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }
};

} // namespace

// Runs first: once this process holds the key, no other client can take it.
TEST_F(GlobalShortcut, AKeyAnotherProgramHoldsIsReportedAndNothingElseChanges) {
  Display *other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const KeyCode m = XKeysymToKeycode(other, XK_m);
  XGrabKey(other, m, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  XSync(other, False);

  int presses = 0;
  auto taken = host::take_global_shortcut([&](guint32) { ++presses; });
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().message, "another program holds it");

  // The other program still gets its key; this one is not called.
  ASSERT_EQ(xdotool("key ctrl+alt+m"), 0);
  EXPECT_FALSE(pump_until([&] { return presses > 0; }));
  XCloseDisplay(other);
}

TEST_F(GlobalShortcut, TheKeyReachesTheHandlerWhateverTheLockKeys) {
  int presses = 0;
  guint32 time = 0;
  auto taken = host::take_global_shortcut([&](guint32 at) { ++presses, time = at; });
  ASSERT_TRUE(taken) << taken.error();

  struct press_case {
    const char *name, *before, *after;
  };
  const press_case cases[] = {
      {"plain", nullptr, nullptr},
      {"Num Lock on", "key Num_Lock", "key Num_Lock"},
      {"Caps Lock on", "key Caps_Lock", "key Caps_Lock"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const int before = presses;
    if (c.before != nullptr)
      ASSERT_EQ(xdotool(c.before), 0);
    ASSERT_EQ(xdotool("key ctrl+alt+m"), 0);
    EXPECT_TRUE(pump_until([&] { return presses == before + 1; })) << presses;
    EXPECT_NE(time, 0u); // the key's own time, for the window manager's focus rules
    if (c.after != nullptr)
      ASSERT_EQ(xdotool(c.after), 0);
  }

  // Other keys with the same letter are not taken.
  const int before = presses;
  ASSERT_EQ(xdotool("key ctrl+m alt+m ctrl+shift+alt+m"), 0);
  EXPECT_FALSE(pump_until([&] { return presses != before; }));
}
