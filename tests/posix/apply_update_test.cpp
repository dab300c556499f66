#include "commands/apply_update.hpp"
#include "commands/download_update.hpp"
#include "host/gtk/process_start.hpp"

#include "fake_app_handle.hpp"
#include "loopback_server.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;

namespace {

const fs::path source_dir = MEME_SOURCE_DIR;
const fs::path test_key = source_dir / "tests/data/test_update_key.pem";
const fs::path foreign_key = source_dir / "tests/data/test_foreign_key.pem";

std::string test_public_key() {
  std::ifstream in(source_dir / "tests/data/test_update_key.pub");
  std::string hex;
  in >> hex;
  return hex;
}

// Signs with the publisher's own tool, so the tool and the check agree on the format.
std::string signed_by(const fs::path &key, const fs::path &input, const fs::path &output) {
  const std::string command = (source_dir / "scripts/sign-installer").string() + " '" +
                              key.string() + "' '" + input.string() + "' '" + output.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return read_file(output);
}

class ApplyUpdate : public ::testing::Test {
protected:
  ApplyUpdate() : app(dir / "data"), installer(dir / "data/updates/update.exe") {
    fs::create_directories(installer.parent_path());
    // A test installer: notes that it ran and with how many arguments, in which folder.
    write_file(dir / "installer.sh",
               "#!/bin/sh\necho \"$# $PWD\" > '" + marker.string() + "'\nexit 0\n");
    good = signed_by(test_key, dir / "installer.sh", dir / "installer.signed");
  }

  temp_dir dir;
  fake_app_handle app;
  fs::path installer;
  fs::path marker = dir / "marker";
  std::string good;
};

TEST_F(ApplyUpdate, SignedInstallerIsMadeExecutableAndStarted) {
  write_file(installer, good);
  auto outcome = apply_update(app, test_public_key());
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(app.started, std::vector<fs::path>{installer});
  EXPECT_NE(fs::status(installer).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(ApplyUpdate, MissingInstallerIsNotFound) {
  write_file(installer.parent_path() / "update_temp.exe", good); // download not finished
  auto outcome = apply_update(app, test_public_key());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "Update file not found");

  app.data_dir_error = "no home";
  EXPECT_EQ(apply_update(app, test_public_key()).error().message,
            "Failed to get app data dir: no home");
  EXPECT_TRUE(app.started.empty());
}

TEST_F(ApplyUpdate, RefusesEveryFileItCannotTraceToThePublisher) {
  std::string flipped = good;
  flipped[10] ^= 0x01;
  std::string flipped_signature = good;
  flipped_signature[good.size() - 20] ^= 0x01;
  const std::string foreign =
      signed_by(foreign_key, dir / "installer.sh", dir / "installer.foreign");
  struct refused_case {
    const char *name;
    std::string bytes;
    const char *why;
  };
  const refused_case cases[] = {
      {"unsigned", read_file(dir / "installer.sh"), "it carries no signature"},
      {"one flipped byte", flipped, "its signature does not match the publisher key"},
      {"flipped signature", flipped_signature, "its signature does not match the publisher key"},
      {"block cut off", good.substr(0, good.size() - 1), "it carries no signature"},
      {"block only", good.substr(good.size() - 72), "its signature does not match"},
      {"another key", foreign, "its signature does not match the publisher key"},
      {"empty", "", "it carries no signature"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write_file(installer, c.bytes);
    fs::permissions(installer, fs::perms::owner_read | fs::perms::owner_write);
    auto outcome = apply_update(app, test_public_key());
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().message.starts_with("Update file failed verification: "))
        << outcome.error();
    EXPECT_NE(outcome.error().message.find(c.why), std::string::npos) << outcome.error();
    EXPECT_TRUE(app.started.empty());
    EXPECT_EQ(fs::status(installer).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(read_file(installer) == c.bytes); // left where it is
  }
}

TEST_F(ApplyUpdate, BuildWithoutAPublisherKeyRefusesEvenAGoodFile) {
  write_file(installer, good);
  auto outcome = apply_update(app, "");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message,
            "Update file failed verification: this build has no publisher key");
  EXPECT_TRUE(app.started.empty());
}

TEST_F(ApplyUpdate, DownloadAskedForDuringAnApplyWaitsUntilItIsOver) {
  loopback_server server;
  std::atomic<int> requests = 0;
  server->Get("/setup.exe", [&](const httplib::Request &, httplib::Response &res) {
    ++requests;
    res.set_content("the next release", "application/octet-stream");
  });
  write_file(installer, good);
  std::thread downloading;
  app.start_hook = [&](const installer_file &) {
    downloading = std::thread([&] {
      using namespace std::chrono_literals;
      EXPECT_TRUE(download_update(app, server.url("/setup.exe"), {true, {2000ms, 1000ms}, 100ms}));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(requests, 0) << "the download went ahead while the installer was being started";
    EXPECT_TRUE(read_file(installer) == good);
    return result<void>{};
  };
  auto outcome = apply_update(app, test_public_key());
  downloading.join();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(read_file(installer), "the next release");
}

// What the host does with a verified installer: starts it and ends the process with 0.
result<void> really_start(const installer_file &installer) {
  return host::start_installer_and_exit(static_cast<int>(installer.handle()), installer.path());
}

fake_app_handle starting_app(const fs::path &dir) {
  fake_app_handle app(dir);
  app.start_hook = really_start;
  return app;
}

bool wait_for(const fs::path &file) {
  for (int i = 0; i < 100 && read_file(file).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !read_file(file).empty();
}

// Applies the update from `folder` in a copy of this process, which must end with exit code 0.
void expect_started_and_exited(fake_app_handle &host, const fs::path &folder) {
  const auto own_folder = fs::current_path();
  fs::current_path(folder);
  // The default death test forks this process as it is, so the child sees the same files.
  EXPECT_EXIT(
      {
        auto outcome = apply_update(host, test_public_key());
        std::fprintf(stderr, "still running: %s\n", outcome ? "" : outcome.error().message.c_str());
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  fs::current_path(own_folder);
}

TEST_F(ApplyUpdate, StartedInstallerRunsWithoutArgumentsAndTheProcessExitsWithZero) {
  write_file(installer, good);
  auto host = starting_app(dir / "data");
  expect_started_and_exited(host, dir.path());
  ASSERT_TRUE(wait_for(marker));
  EXPECT_EQ(read_file(marker), "0 " + dir.str() + "\n");
}

TEST_F(ApplyUpdate, FileRenamedOverTheInstallerBetweenCheckAndStartIsNotWhatStarts) {
  write_file(installer, good);
  // What a download finishing at the wrong moment would put there: the server's file, unchecked.
  write_file(dir / "swapped", "#!/bin/sh\necho swapped > '" + marker.string() + "'\n");
  fs::permissions(dir / "swapped", fs::perms::owner_all);
  auto host = starting_app(dir / "data");
  host.start_hook = [&](const installer_file &checked) {
    std::thread([&] { fs::rename(dir / "swapped", installer); }).join();
    return really_start(checked);
  };
  expect_started_and_exited(host, dir.path());
  ASSERT_TRUE(wait_for(marker));
  EXPECT_EQ(read_file(marker), "0 " + dir.str() + "\n"); // the checked installer ran
  EXPECT_TRUE(read_file(installer).starts_with("#!/bin/sh\necho swapped")) << "it was swapped";
}

TEST_F(ApplyUpdate, InstallerTheSystemCannotStartFailsAndTheProcessKeepsRunning) {
  // Signed, but no interpreter line and no executable format: the system refuses it.
  write_file(dir / "garbage", "not a program\n");
  write_file(installer, signed_by(test_key, dir / "garbage", dir / "garbage.signed"));
  auto host = starting_app(dir / "data");
  auto outcome = apply_update(host, test_public_key());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "Failed to start installer: Exec format error (os error 8)");
}

} // namespace
