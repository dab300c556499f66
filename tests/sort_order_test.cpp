#include "commands/sort_order.hpp"

#include "app_data_fixture.hpp"
#include "bridge/command_table.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::app_data_test;
using meme::testing_support::read_file;
using meme::testing_support::write_file;

namespace {

class SortOrder : public app_data_test {
protected:
  SortOrder() : app_data_test("sort_order.json") {}

  std::optional<std::string> loaded() {
    auto order = load_sort_order(app);
    EXPECT_TRUE(order) << order.error();
    return order ? order.value() : std::nullopt;
  }
};

TEST_F(SortOrder, TheChoiceIsKeptInAFileOfItsOwn) {
  EXPECT_EQ(loaded(), std::nullopt);
  fs::create_directories(data_dir);
  write_file(data_dir / "settings.json", R"({"folder_path":"/x"})");
  for (const std::string order : {"name", "added", "sent", "default"}) {
    SCOPED_TRACE(order);
    auto saved = find_command("save_sort_order")->run({{"order", order}}, app);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_file(file), nlohmann::json({{"order", order}}).dump());
    auto reply = find_command("load_sort_order")->run(nlohmann::json::object(), app);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply.value(), nlohmann::json(order).dump());
  }
  // settings.json keeps its form
  EXPECT_EQ(read_file(data_dir / "settings.json"), R"({"folder_path":"/x"})");
}

TEST_F(SortOrder, AnythingElseReadsAsTheDefaultAndIsRefused) {
  for (const std::string content :
       {"", "{\"order\":", "[\"name\"]", R"({"order":"Name"})", R"({"order":1})", "\xC3\x28"}) {
    SCOPED_TRACE(content);
    put(content);
    EXPECT_EQ(loaded(), std::nullopt);
  }
  put(R"({"order":"sent"})");
  for (const std::string order : {"", "newest", "name ", "sent\n"}) {
    SCOPED_TRACE(order);
    EXPECT_EQ(save_sort_order(app, order).error().message, "Unknown sort order: " + order);
  }
  EXPECT_EQ(loaded(), "sent"); // a refused choice leaves the kept one
  // a damaged file is kept beside by the next choice
  put("{\"order\":");
  ASSERT_TRUE(save_sort_order(app, "name"));
  EXPECT_EQ(read_file(data_dir / "sort_order.json.damaged"), "{\"order\":");
  EXPECT_EQ(loaded(), "name");

  app.data_dir_error = "no home directory";
  EXPECT_EQ(load_sort_order(app).error().message, "Failed to get app data dir: no home directory");
}

} // namespace
