// What a picture folder can hold besides pictures, through every reader of a picture: the open
// function itself, the asset origin's answer and the copy to the clipboard. Each must answer at
// once, read nothing it need not, and never take the process down.

#include "commands/copy_image_file.hpp"
#include "commands/find_duplicates.hpp"
#include "core/regular_file.hpp"
#include "fake_app_handle.hpp"
#include "picture_files.hpp"
#include "temp_dir.hpp"
#include "web/asset_path.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

constexpr std::uint64_t one_tib = std::uint64_t{1} << 40;

struct hostile_case {
  const char *name;
  // what the open function says: nullopt for an open file
  std::optional<open_refusal> refusal;
  const char *open_error;
  int asset_status;
  // the start of copy_image_file's error; nullptr when the copy succeeds
  const char *copy_error;
};

const hostile_case cases[] = {
    {"x.png", open_refusal::not_regular, "Not a regular file (a named pipe)", 403,
     "Not a regular file (a named pipe)"},
    {"x.gif", open_refusal::not_regular, "Not a regular file (a named pipe)", 403,
     "Not a regular file (a named pipe)"},
    {"huge.png", open_refusal::too_large, "The file is too large (1099511627776 bytes)", 413,
     "The file is too large (1099511627776 bytes)"},
    {"huge.gif", open_refusal::too_large, "The file is too large (1099511627776 bytes)", 413,
     "The file is too large (1099511627776 bytes)"},
    {"z.png", open_refusal::not_regular, "Not a regular file (a device)", 403,
     "Not a regular file (a device)"},
    {"d.png", open_refusal::not_regular, "Not a regular file (a folder)", 403,
     "Not a regular file (a folder)"},
    {"d.gif", open_refusal::not_regular, "Not a regular file (a folder)", 403,
     "Not a regular file (a folder)"},
    {"empty.png", std::nullopt, "", 200, "Failed to open image: Not a PNG file"},
    {"t.jpg", std::nullopt, "", 200, "Failed to open image: "},
    {"gone.png", open_refusal::unreadable, "No such file or directory (os error 2)", 404,
     "File does not exist"},
    {"real.png", std::nullopt, "", 200, nullptr},
    {"real.gif", std::nullopt, "", 200, nullptr},
};

class HostileFolder : public testing::Test {
protected:
  HostileFolder() {
    for (const char *fifo : {"x.png", "x.gif"})
      EXPECT_EQ(::mkfifo(path(fifo).c_str(), 0644), 0);
    for (const char *huge : {"huge.png", "huge.gif"}) {
      // Sparse: a terabyte named as a picture costs no disk.
      const int fd = ::open(path(huge).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(one_tib)), 0);
      ::close(fd);
    }
    fs::create_symlink("/dev/zero", dir / "z.png");
    fs::create_directory(dir / "d.png");
    fs::create_directory(dir / "d.gif");
    write_bytes(dir / "empty.png", "");
    write_bytes(dir / "t.jpg", "a note, not a picture\n");
    write_bytes(dir / "real.png", media::encode_png(sample_rgba()).value());
    write_bytes(dir / "real.gif", tiny_gif());
    // Listed by a scan, deleted before the page asks for it.
    write_bytes(dir / "gone.png", "x");
    fs::remove(dir / "gone.png");
  }

  [[nodiscard]] std::string path(const char *name) const { return dir.str() + "/" + name; }

  // Runs `body` on a thread of its own; a reader that waits on a FIFO is freed by opening its
  // other end, so a fault fails the test instead of hanging it.
  template <typename F> void without_waiting(const char *name, F body) {
    std::packaged_task<void()> task(body);
    auto done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << name << ": the reader waited on what the name holds";
      const int writer = ::open(path(name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0)
        ::close(writer);
    }
    runner.join();
  }

  temp_dir dir;
};

TEST_F(HostileFolder, TheOpenFunctionTakesRegularFilesWithinTheCapOnly) {
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    without_waiting(c.name, [&] {
      auto opened = open_regular_file(path(c.name));
      EXPECT_EQ(opened.ok(), !c.refusal.has_value());
      if (c.refusal) {
        EXPECT_EQ(opened.refusal, *c.refusal);
        EXPECT_EQ(opened.error, c.open_error);
      } else {
        EXPECT_EQ(opened.file.size(), fs::file_size(dir / c.name));
        auto bytes = opened.file.read_all();
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(bytes.value(), read_file(dir / c.name));
      }
    });
  }
}

TEST_F(HostileFolder, TheAssetOriginAnswersEachWithItsStatus) {
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    without_waiting(c.name, [&] {
      auto asset = open_asset_file(path(c.name));
      EXPECT_EQ(asset.status, c.asset_status) << asset.error;
      EXPECT_EQ(asset.file.is_open(), c.asset_status == 200);
    });
  }
}

TEST_F(HostileFolder, ACopyAnswersAtOnceAndNamesTheReason) {
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    without_waiting(c.name, [&] {
      fake_app_handle app;
      auto copied = copy_image_file(app, path(c.name));
      if (c.copy_error == nullptr) {
        EXPECT_TRUE(copied) << copied.error();
        return;
      }
      ASSERT_FALSE(copied);
      EXPECT_EQ(copied.error().message.rfind(c.copy_error, 0), 0u) << copied.error();
      EXPECT_FALSE(app.clipboard_file || app.clipboard_image);
    });
  }
}

TEST_F(HostileFolder, TheGridRefusesAliveAndNoThumbnailIsMadeOrServed) {
  const fs::path cache = dir / ".cache";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    without_waiting(c.name, [&] {
      auto answer = open_grid_picture(path(c.name), cache);
      EXPECT_EQ(answer.asset.status, c.asset_status) << answer.asset.error;
      EXPECT_EQ(answer.asset.file.is_open(), c.asset_status == 200);
      EXPECT_TRUE(answer.thumbnail.empty());
    });
  }
  EXPECT_FALSE(fs::exists(cache));
}

TEST_F(HostileFolder, ASearchForDuplicatesSkipsThemAndGroupsTheRealCopies) {
  write_bytes(dir / "real copy.png", read_file(dir / "real.png"));
  write_bytes(dir / "real copy.gif", read_file(dir / "real.gif"));
  without_waiting("x.png", [&] {
    auto found = find_duplicates(dir.str(), {});
    ASSERT_TRUE(found) << found.error();
    std::vector<std::string> groups;
    for (const auto &g : found.value().groups)
      groups.push_back(g.pictures.front().name + " " + g.pictures.back().name);
    EXPECT_EQ(groups,
              (std::vector<std::string>{"real copy.gif real.gif", "real copy.png real.png"}));
    // The pipes, the device and the huge files; the folders are not listed, the empty file is
    // no picture.
    EXPECT_EQ(found.value().skipped, 5u);
  });
}

TEST(RegularFile, AFileThatGrewPastTheCapAfterItWasOpenedIsNotReadOn) {
  temp_dir dir;
  write_bytes(dir / "a.png", "12345");
  auto opened = open_regular_file(dir.str() + "/a.png", 8);
  ASSERT_TRUE(opened) << opened.error;
  write_bytes(dir / "a.png", "0123456789");
  auto bytes = opened.file.read_all(8);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message, "The file is too large (more than 8 bytes)");
}

} // namespace
