// Commands that act on the application's window rather than on files.
#include "bridge/command_table.hpp"
#include "fake_app_handle.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace meme;
using namespace meme::testing_support;

TEST(MinimizeWindow, ReachesTheHostAndAnswersNullOrTheHostsFailure) {
  const command *cmd = find_command("minimize_window");
  ASSERT_NE(cmd, nullptr);
  fake_app_handle app;
  auto reply = cmd->run(nlohmann::json::object(), app);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply.value(), "null");
  EXPECT_EQ(app.minimized, 1);

  app.window_error = "no window is open";
  auto refused = cmd->run(nlohmann::json::object(), app);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "no window is open");
}
