/*
 * Runs the animated_pictures command on a mixed list of paths and checks that it replies with just
 * the animated WebP pictures, as a JSON array in the order asked.
 */
#include "bridge/command_table.hpp"
#include "core/native_path.hpp"

#include "animation_files.hpp"
#include "fake_app_handle.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace meme;
using namespace meme::testing_support;

TEST(AnimatedPictures, NamesTheAnimatedWebpPicturesAmongThoseAsked) {
  temp_dir dir;
  media::rgba_image changed = sample_rgba();
  // The encoder merges identical frames, so one changed byte keeps the second frame apart.
  changed.pixels[0] ^= 0xff;
  const std::string animation = encode_animated_webp({{sample_rgba(), 100}, {changed, 200}});
  const auto at = [&](const char *name) { return path_to_utf8(dir.path() / path_from_utf8(name)); };
  write_bytes(dir.path() / path_from_utf8("跳舞.webp"), animation);
  write_bytes(dir / "DANCE.WEBP", animation);
  write_bytes(dir / "still.webp", webp_rgba(sample_rgba()));
  // Ten bytes hold RIFF, the size and only the first two letters of WEBP.
  write_bytes(dir / "short.webp", animation.substr(0, 10));
  write_bytes(dir / "animation.png", animation); // the name decides what it is
  write_bytes(dir / "a.gif", tiny_gif());
  std::filesystem::create_directory(dir / "folder.webp");

  const command *cmd = find_command("animated_pictures");
  ASSERT_NE(cmd, nullptr);
  fake_app_handle app;
  // gone.webp is never written: a missing file, like the folder and the cut file, is left out
  // without failing the command.
  const std::vector<std::string> asked = {at("still.webp"),  at("跳舞.webp"),     at("short.webp"),
                                          at("gone.webp"),   at("animation.png"), at("a.gif"),
                                          at("folder.webp"), at("DANCE.WEBP")};
  auto reply = cmd->run(nlohmann::json{{"filePaths", asked}}, app);
  ASSERT_TRUE(reply) << reply.error().message;
  // The capital extension and the non-ASCII name must both come back as they were asked.
  EXPECT_EQ(nlohmann::json::parse(reply.value()),
            nlohmann::json(std::vector<std::string>{at("跳舞.webp"), at("DANCE.WEBP")}));
}
