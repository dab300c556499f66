/*
 * Checks that a window's place survives a restart and still fits the screens found then. The
 * fixture tests go through window.json: a geometry is saved, loaded back and compared, and
 * unusable content loads as nothing until the next save replaces it. The placement test touches no
 * file: it gives a saved geometry and a list of screens to place_on_screens and compares the
 * result.
 */
#include "commands/window_geometry.hpp"

#include "app_data_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace meme;
using meme::testing_support::app_data_test;
using meme::testing_support::read_file;

namespace {

class WindowGeometry : public app_data_test {
protected:
  WindowGeometry() : app_data_test("window.json") {}
};

// Loading before any save gives nullopt, not an error. The negative x must survive, as a screen
// left of the main one has such coordinates. The file is compared as text, so key order and the
// lack of blanks count too.
TEST_F(WindowGeometry, ASavedGeometryComesBackAndSettingsAreLeftAlone) {
  EXPECT_EQ(load_window_geometry(app), std::nullopt);
  const window_geometry saved{-1200, 40, 900, 700, true};
  ASSERT_TRUE(save_window_geometry(app, saved));
  EXPECT_EQ(read_file(file), R"({"x":-1200,"y":40,"width":900,"height":700,"maximized":true})");
  EXPECT_EQ(load_window_geometry(app), saved);
  EXPECT_FALSE(std::filesystem::exists(data_dir / "settings.json"));
}

// One missing, mistyped or out-of-range field discards the whole geometry: 10.5 is not rounded,
// "10" is not converted, and 99999999999 is beyond a 32-bit integer.
TEST_F(WindowGeometry, AFileThatHoldsNoGeometryGivesNoneAndIsReplacedOnSave) {
  const char *cases[] = {
      "",
      "{\"x\":",
      "null",
      "[10, 10, 800, 600]",
      R"({})",
      R"({"x":10,"y":10,"width":800,"maximized":false})",
      R"({"x":10,"y":10,"width":0,"height":600,"maximized":false})",
      R"({"x":10,"y":10,"width":-800,"height":600,"maximized":false})",
      R"({"x":10.5,"y":10,"width":800,"height":600,"maximized":false})",
      R"({"x":"10","y":10,"width":800,"height":600,"maximized":false})",
      R"({"x":10,"y":10,"width":800,"height":600,"maximized":"yes"})",
      R"({"x":10,"y":10,"width":800,"height":1e12,"maximized":false})",
      R"({"x":99999999999,"y":10,"width":800,"height":600,"maximized":false})",
  };
  for (const char *content : cases) {
    SCOPED_TRACE(content);
    put(content);
    EXPECT_EQ(load_window_geometry(app), std::nullopt);
    ASSERT_TRUE(save_window_geometry(app, {1, 2, 800, 600, false}));
    EXPECT_EQ(load_window_geometry(app), (window_geometry{1, 2, 800, 600, false}));
  }
}

TEST(WindowPlacement, TheWindowLandsWhollyOnAScreenThatIsThere) {
  // Side by side: the second screen begins at x 1920, where the first ends, and is 40 lower in
  // height.
  const std::vector<screen_area> two = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1000}};
  struct placement_case {
    const char *name;
    window_geometry saved;
    std::vector<screen_area> screens;
    std::optional<window_geometry> placed;
  };
  // Over the edge, the window is pushed back: 1920 - 1200 = 720 and 1040 - 800 = 240. At x 1800
  // and 1000 wide, 120 columns lie on the first screen and 880 on the second, so the second wins
  // and x becomes 1920. With its screen gone it is centred: (1920 - 1000) / 2 = 460 and (1040 -
  // 700) / 2 = 170.
  const placement_case cases[] = {
      {"on a screen", {100, 50, 1200, 800, false}, two, window_geometry{100, 50, 1200, 800, false}},
      {"on the second screen",
       {2000, 100, 1000, 700, true},
       two,
       window_geometry{2000, 100, 1000, 700, true}},
      {"over the right edge",
       {1800, 900, 1200, 800, false},
       {two[0]},
       window_geometry{720, 240, 1200, 800, false}},
      {"mostly on the second",
       {1800, 100, 1000, 700, false},
       two,
       window_geometry{1920, 100, 1000, 700, false}},
      {"larger than the screen",
       {-50, -50, 4000, 3000, false},
       {two[0]},
       window_geometry{0, 0, 1920, 1040, false}},
      {"on a screen that is gone",
       {2000, 100, 1000, 700, false},
       {two[0]},
       window_geometry{460, 170, 1000, 700, false}},
      {"smaller than the least",
       {10, 10, 100, 50, false},
       {two[0]},
       window_geometry{10, 10, 640, 480, false}},
      {"no screen", {10, 10, 800, 600, false}, {}, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // 640 by 480 is the least size, to which the 100 by 50 window grows without moving.
    EXPECT_EQ(place_on_screens(c.saved, c.screens, 640, 480), c.placed);
  }
}

} // namespace
