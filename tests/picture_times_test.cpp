/*
 * Checks list_picture_times on folders built under a temporary root. Its answer holds the names in
 * one string, parted by "/", and the times in a list that runs parallel to it, so the first test
 * splits the string while walking the times. The same answer must then come out of the
 * "get_picture_times" command as JSON. An empty folder gives an empty answer, a missing one an
 * error.
 */
#include "commands/picture_times.hpp"

#include "bridge/command_table.hpp"
#include "core/native_path.hpp"
#include "fake_app_handle.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace meme;
using meme::testing_support::write_file;

namespace {

// The file's modification time set to `ms` milliseconds since 1970.
void set_time(const fs::path &file, std::int64_t ms) {
  const auto since_1970 = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
  // The file clock may count from another epoch than the system clock, so the time is converted
  // and not copied.
  fs::last_write_time(file, fs::file_time_type::clock::from_sys(since_1970));
}

TEST(PictureTimes, EachPictureOfTheScanWithItsModificationTime) {
  meme::testing_support::temp_dir root;
  const fs::path folder = root.path() / path_from_utf8("表情 包");
  // A folder named like a picture; it and notes.txt must stay out of the result, as the final
  // comparison is for equality.
  fs::create_directories(folder / "sub.png");
  // whole seconds: the Windows build's libstdc++ sets a file's time to the second
  const std::map<std::string, std::int64_t> pictures = {
      {"旧_taged_开心.png", 1'500'000'000'000},
      {"b.GIF", 1'700'000'000'000},
      {"c.webp", 1'600'000'001'000},
  };
  for (const auto &[name, ms] : pictures) {
    write_file(folder / path_from_utf8(name), "x");
    set_time(folder / path_from_utf8(name), ms);
  }
  write_file(folder / "notes.txt", "not a picture");

  const auto times = list_picture_times(path_to_utf8(folder));
  ASSERT_TRUE(times) << times.error();
  std::map<std::string, std::int64_t> found;
  std::size_t start = 0;
  for (const auto ms : times.value().modified_ms) {
    // After the last name find gives npos, which min cuts to the string's length. With
    // "b.GIF/c.webp" (12 characters) end is 5, then 12, and start finishes at 13, one past the
    // length.
    const auto end = std::min(times.value().names.find('/', start), times.value().names.size());
    found[times.value().names.substr(start, end - start)] = ms;
    start = end + 1;
  }
  EXPECT_EQ(start, times.value().names.size() + 1); // one name a time
  // Maps compare by name, so the order in which the folder was listed does not matter.
  EXPECT_EQ(found, pictures);

  // the command's reply
  meme::testing_support::fake_app_handle app;
  auto reply = find_command("get_picture_times")->run({{"folderPath", path_to_utf8(folder)}}, app);
  ASSERT_TRUE(reply) << reply.error();
  const auto json = nlohmann::json::parse(reply.value());
  EXPECT_EQ(json["names"], times.value().names);
  EXPECT_EQ(json["times"], nlohmann::json(times.value().modified_ms));
}

TEST(PictureTimes, AnEmptyFolderAndAMissingOne) {
  meme::testing_support::temp_dir root;
  const auto empty = list_picture_times(path_to_utf8(root.path()));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty.value().names, "");
  EXPECT_TRUE(empty.value().modified_ms.empty());
  EXPECT_EQ(list_picture_times(path_to_utf8(root.path() / "gone")).error().message,
            "Folder does not exist");
}

} // namespace
