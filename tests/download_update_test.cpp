#include "commands/apply_update.hpp"
#include "commands/download_update.hpp"

#include "app_data_fixture.hpp"
#include "fake_app_handle.hpp"
#include "http_client_texts.hpp"
#include "loopback_server.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using namespace meme;
using namespace meme::testing_support;
using namespace std::chrono_literals;

namespace {

// 3 MiB of bytes that differ from one offset to the next, so any misplaced byte shows.
std::string installer_bytes() {
  std::string bytes(3 << 20, '\0');
  std::uint32_t x = 12345;
  for (auto &b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

class DownloadUpdate : public ::testing::Test {
protected:
  DownloadUpdate()
      : app(dir / "data"), temp(dir / "data/updates/update_temp.exe"),
        done(dir / "data/updates/update.exe") {
    // The installer, honouring ranges the way servers do.
    server->Get("/setup.exe", [this](const httplib::Request &req, httplib::Response &res) {
      ++requests;
      if (ignore_ranges)
        ignore_range(req);
      res.set_content(body, "application/octet-stream");
    });
    // Sends half the body, then drops the connection, once; whole afterwards.
    server->Get("/flaky.exe", [this](const httplib::Request &req, httplib::Response &res) {
      if (dropped.exchange(true)) {
        res.set_content(body, "application/octet-stream");
        return;
      }
      ignore_range(req);
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                 if (offset >= body.size() / 2)
                                   return false;
                                 sink.write(body.data(), body.size() / 2);
                                 return true;
                               });
    });
    for (int status : {404, 500})
      server->Get("/" + std::to_string(status), [status](const auto &req, httplib::Response &res) {
        ignore_range(req);
        res.status = status;
        res.set_content("gone", "text/plain");
      });
  }

  result<void> download(const std::string &path) {
    return download_update(app, server.url(path), {true, {2000ms, 1000ms}, 100ms});
  }
  void put_temp(std::string_view bytes) {
    fs::create_directories(temp.parent_path());
    write_file(temp, bytes);
  }

  temp_dir dir;
  fake_app_handle app;
  fs::path temp, done;
  loopback_server server;
  const std::string body = installer_bytes();
  std::atomic<int> requests = 0;
  std::atomic<bool> ignore_ranges = false;
  std::atomic<bool> dropped = false;
};

TEST_F(DownloadUpdate, FreshDownloadSendsNoRangeAndLeavesOnlyUpdateExe) {
  auto outcome = download("/setup.exe");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(server.ranges(), std::vector<std::string>{""});
  EXPECT_TRUE(read_file(done) == body);
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(DownloadUpdate, ResumesFromTheTempFilesLengthAndAppendsExactly) {
  const std::size_t held = 1048576;
  put_temp(std::string_view(body).substr(0, held));
  auto outcome = download("/setup.exe");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(server.ranges(), std::vector<std::string>{"bytes=1048576-"});
  EXPECT_TRUE(read_file(done) == body);
}

TEST_F(DownloadUpdate, EmptyTempFileCountsAsNoneAndIsWrittenAnew) {
  put_temp("");
  ASSERT_TRUE(download("/setup.exe"));
  EXPECT_EQ(server.ranges(), std::vector<std::string>{""});
  EXPECT_TRUE(read_file(done) == body);
}

TEST_F(DownloadUpdate, WholeFileAnsweringARangeStartsTheFileAnew) {
  ignore_ranges = true;
  put_temp("stale bytes from another release");
  auto outcome = download("/setup.exe");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(server.ranges(), std::vector<std::string>{"bytes=32-"});
  EXPECT_TRUE(read_file(done) == body); // not appended after the stale bytes
}

TEST_F(DownloadUpdate, PartThatDoesNotStartWhereTheTempFileEndsLeavesTheTempFileAlone) {
  // A 206 for the range the server chose, not the one asked for.
  server->Get(R"(/from/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
    ignore_range(req);
    const std::size_t from = std::stoul(req.matches[1]);
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                        std::to_string(body.size() - 1) + "/" +
                                        std::to_string(body.size()));
    res.set_content(body.substr(from), "application/octet-stream");
  });
  fs::create_directories(done.parent_path());
  write_file(done, "earlier installer");
  struct shifted_case {
    const char *name;
    std::optional<std::size_t> held; // bytes in the temp file before; nullopt: no temp file
    const char *path;
  };
  const shifted_case cases[] = {
      {"behind the temp file", 1000, "/from/500"},
      {"past the temp file", 1000, "/from/2000"},
      {"no temp file", std::nullopt, "/from/500"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(temp);
    if (c.held)
      put_temp(std::string_view(body).substr(0, *c.held));
    auto outcome = download(c.path);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message,
              "Failed to read chunk: the server sent a part that does not start the file");
    if (c.held)
      EXPECT_TRUE(read_file(temp) == body.substr(0, *c.held)) << "the bytes held stay";
    else
      EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(read_file(done), "earlier installer");
  }
}

TEST_F(DownloadUpdate, ApplyWhileADownloadRunsIsRefusedAndStartsNothing) {
  std::atomic<bool> begun = false;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server->Get("/held.exe", [&, released](const httplib::Request &, httplib::Response &res) {
    res.set_content_provider(
        body.size(), "application/octet-stream",
        [&, released](std::size_t offset, std::size_t, httplib::DataSink &sink) {
          if (offset == 0) {
            sink.write(body.data(), 1000);
            begun = true;
            released.wait();
            return true;
          }
          sink.write(body.data() + offset, body.size() - offset);
          return true;
        });
  });
  fs::create_directories(done.parent_path());
  write_file(done, "earlier installer");

  std::thread running([&] { EXPECT_TRUE(download("/held.exe")); });
  while (!begun)
    std::this_thread::sleep_for(1ms);
  auto during = apply_update(app, std::string(64, '0'));
  release.set_value();
  running.join();
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error().message, "Update download is still in progress");
  EXPECT_TRUE(app.started.empty());
  EXPECT_TRUE(read_file(done) == body);
}

TEST_F(DownloadUpdate, HttpErrorChangesNothingInTheUpdateFolder) {
  put_temp("partial");
  write_file(done, "earlier installer");
  const std::pair<const char *, const char *> cases[] = {
      {"/404", "HTTP error: 404 Not Found"},
      {"/500", "HTTP error: 500 Internal Server Error"},
  };
  for (const auto &[path, error] : cases) {
    SCOPED_TRACE(path);
    auto outcome = download(path);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, error);
    EXPECT_EQ(read_file(temp), "partial");
    EXPECT_EQ(read_file(done), "earlier installer");
  }
}

TEST_F(DownloadUpdate, RefusedRangeDiscardsTheTempFileSoTheNextCallStartsAfresh) {
  put_temp(body + "x"); // longer than the installer: no range of it can be served
  auto refused = download("/setup.exe");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "HTTP error: 416 Range Not Satisfiable");
  EXPECT_FALSE(fs::exists(temp));

  auto again = download("/setup.exe");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(server.ranges().back(), "");
  EXPECT_TRUE(read_file(done) == body);
}

TEST_F(DownloadUpdate, DroppedConnectionKeepsThePartForTheNextCallWhichCompletesIt) {
  fs::create_directories(done.parent_path());
  write_file(done, "earlier installer");

  auto cut = download("/flaky.exe");
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().message.starts_with("Failed to read chunk: ")) << cut.error();
  const auto part = read_file(temp);
  EXPECT_TRUE(part == body.substr(0, body.size() / 2));
  EXPECT_EQ(read_file(done), "earlier installer"); // replaced only on completion

  auto resumed = download("/flaky.exe");
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(server.ranges().back(), "bytes=" + std::to_string(body.size() / 2) + "-");
  EXPECT_EQ(std::hash<std::string>{}(read_file(done)), std::hash<std::string>{}(body));
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(DownloadUpdate, ReportsProgressFromTheResumePointToTheEnd) {
  put_temp(std::string_view(body).substr(0, 1000));
  ASSERT_TRUE(download("/setup.exe"));
  ASSERT_GE(app.events.size(), 2u);
  std::uint64_t last = 0;
  for (const auto &[name, detail] : app.events) {
    EXPECT_EQ(name, "download_progress");
    auto event = nlohmann::json::parse(detail);
    EXPECT_EQ(event["total"], body.size());
    EXPECT_GE(event["received"].get<std::uint64_t>(), last);
    last = event["received"];
  }
  EXPECT_EQ(nlohmann::json::parse(app.events.front().second)["received"], 1000);
  EXPECT_EQ(last, body.size());
}

TEST_F(DownloadUpdate, ReportsAboutTenTimesASecondOnASlowLine) {
  // 20 pieces, 60 ms apart: about 1.2 s of arrival.
  server->Get("/slow.exe", [this](const httplib::Request &, httplib::Response &res) {
    res.set_content_provider(body.size(), "application/octet-stream",
                             [this](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                               std::this_thread::sleep_for(60ms);
                               const std::size_t piece = body.size() / 20 + 1;
                               sink.write(body.data() + offset,
                                          std::min(piece, body.size() - offset));
                               return true;
                             });
  });
  ASSERT_TRUE(download("/slow.exe"));
  EXPECT_TRUE(read_file(done) == body);
  EXPECT_GE(app.events.size(), 4u);  // it did report while the bytes came
  EXPECT_LE(app.events.size(), 16u); // and not per chunk
}

TEST_F(DownloadUpdate, FailuresBeforeAnyAnswer) {
  silent_server hanging;
  struct failure_case {
    std::string url;
    const char *description;
  };
  const failure_case cases[] = {
      {"not a url", ""},
      {closed_port_url() + "/setup.exe", refused_connection_text},
      {hanging.base_url() + "/setup.exe", stalled_server_text},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url);
    auto outcome = download_update(app, c.url, {true, {2000ms, 1000ms}, 100ms});
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().message.starts_with("Failed to start download: "))
        << outcome.error();
    EXPECT_NE(outcome.error().message.find(c.description), std::string::npos) << outcome.error();
    EXPECT_TRUE(fs::is_directory(done.parent_path())); // created before the request
    EXPECT_FALSE(fs::exists(temp));
  }
}

TEST_F(DownloadUpdate, ShippedBuildRefusesPlainHttp) {
  auto outcome = download_update(app, server.url("/setup.exe"), {false, {}, 100ms});
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().message.starts_with("Failed to start download: ")) << outcome.error();
  EXPECT_EQ(requests, 0);
}

TEST_F(DownloadUpdate, AppDataAndDiskFailures) {
  app.data_dir_error = "no home";
  auto no_dir = download("/setup.exe");
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error().message, "Failed to get app data dir: no home");
  app.data_dir_error.reset();

  write_file(dir / "data", "a file where the folder should be");
  auto blocked = download("/setup.exe");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().message.starts_with("Failed to create update dir: "))
      << blocked.error();
  EXPECT_TRUE(blocked.error().message.ends_with(file_in_the_way_text)) << blocked.error();
  EXPECT_EQ(requests, 0);
}

} // namespace
