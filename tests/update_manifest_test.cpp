#include "commands/update_manifest.hpp"
#include "core/json_document.hpp"

#include <gtest/gtest.h>

using namespace meme;

namespace {

constexpr std::string_view base = "https://updates.test";

} // namespace

TEST(UpdateManifest, ReadsTheRelease) {
  auto info = parse_update_manifest(
      R"({"version":"1.2.0","filename":"nuonuo-1.2.0.exe","changelog":"Fixes","size":42})", base);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info.value().version, "1.2.0");
  EXPECT_EQ(info.value().download_url, "https://updates.test/software/nuonuo/nuonuo-1.2.0.exe");
  EXPECT_EQ(info.value().changelog, "Fixes");
  EXPECT_EQ(info.value().size, 42u);
}

// A number beyond a double's range is a parse error of the document like any other, not an
// exception that escapes the command.
TEST(UpdateManifest, NumberOverflowIsAParseError) {
  const struct {
    std::string_view body;
  } cases[] = {
      {R"({"version":"1.2.0","filename":"x.exe","size":1e400})"},
      {R"({"version":"1.2.0","filename":"x.exe","extra":[-1e999]})"},
      {"1e400"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.body));
    auto info = parse_update_manifest(c.body, base);
    ASSERT_FALSE(info);
    EXPECT_TRUE(info.error().message.starts_with("Failed to parse update info: ")) << info.error();
    EXPECT_NE(info.error().message.find("number overflow"), std::string::npos) << info.error();
  }
}

TEST(JsonDocument, NumberOverflowIsAnError) {
  auto parsed = parse_json_document(R"({"pageSize": 1e400})");
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().message.find("number overflow"), std::string::npos) << parsed.error();
}
