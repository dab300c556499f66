#include "commands/update_settings.hpp"
#include "net/http_get.hpp"

#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <future>

using namespace meme;
using namespace meme::net;
using meme::testing_support::closed_port_url;
using meme::testing_support::loopback_server;
using meme::testing_support::silent_server;
using namespace std::chrono_literals;

namespace {

const std::string body = "0123456789abcdefghij";

// Keeps what the client delivered; refuses where told to.
class recording_sink final : public response_sink {
public:
  result<void> on_head(const response_head &h) override {
    ++heads;
    head = h;
    if (refuse_head)
      return fail("refused the head");
    return {};
  }
  result<void> on_chunk(std::span<const char> bytes) override {
    received.append(bytes.data(), bytes.size());
    if (refuse_chunk)
      return fail("refused a chunk");
    return {};
  }
  int heads = 0;
  response_head head;
  std::string received;
  bool refuse_head = false, refuse_chunk = false;
};

get_request request_for(const std::string &url, std::optional<std::uint64_t> range = {}) {
  return {url, range, true, {2000ms, 1000ms}};
}

class WinHttpGet : public ::testing::Test {
protected:
  WinHttpGet() {
    server->Get("/file", [](const httplib::Request &, httplib::Response &res) {
      res.set_content(body, "application/octet-stream");
    });
    server->Get("/gone", [](const httplib::Request &, httplib::Response &res) {
      res.status = 404;
      res.set_content("no", "text/plain");
    });
    server->Get("/same", [](const httplib::Request &, httplib::Response &res) {
      res.status = 304; // no Location: the answer itself
    });
    server->Get("/to-absolute", [this](const httplib::Request &, httplib::Response &res) {
      res.set_redirect(server.url("/dir/to-relative"), 301);
    });
    server->Get("/dir/to-relative", [](const httplib::Request &, httplib::Response &res) {
      res.set_redirect("to-root", 307); // relative to /dir/
    });
    server->Get("/dir/to-root", [](const httplib::Request &, httplib::Response &res) {
      res.set_redirect("/file", 302);
    });
    server->Get("/loop", [](const httplib::Request &, httplib::Response &res) {
      res.set_redirect("/loop", 302);
    });
    server->Get("/to-ftp", [](const httplib::Request &, httplib::Response &res) {
      res.set_redirect("ftp://127.0.0.1/file", 302);
    });
    // Half the body, then the connection closes.
    server->Get("/cut", [](const httplib::Request &, httplib::Response &res) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                 if (offset > 0)
                                   return false;
                                 sink.write(body.data(), body.size() / 2);
                                 return true;
                               });
    });
    // Half the body, then nothing until the test ends.
    server->Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                 if (offset > 0) {
                                   m_release.wait();
                                   return false;
                                 }
                                 sink.write(body.data(), body.size() / 2);
                                 return true;
                               });
    });
  }
  ~WinHttpGet() override { m_released.set_value(); }

  loopback_server server;

private:
  std::promise<void> m_released;
  std::shared_future<void> m_release = m_released.get_future().share();
};

TEST_F(WinHttpGet, DeliversTheFinalHeadAndTheWholeBody) {
  struct get_case {
    const char *path;
    std::optional<std::uint64_t> range;
    int status;
    std::string body;
    std::optional<std::uint64_t> range_start, complete_size;
  };
  const get_case cases[] = {
      {"/file", std::nullopt, 200, body, std::nullopt, std::nullopt},
      {"/file", 5, 206, body.substr(5), 5, body.size()},
      {"/to-absolute", std::nullopt, 200, body, std::nullopt, std::nullopt},
      {"/to-absolute", 15, 206, body.substr(15), 15, body.size()}, // the range goes along
      {"/gone", std::nullopt, 404, "no", std::nullopt, std::nullopt},
      {"/same", std::nullopt, 304, "", std::nullopt, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.range ? " from " + std::to_string(*c.range) : ""));
    recording_sink sink;
    auto outcome = http_get(request_for(server.url(c.path), c.range), sink);
    EXPECT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(sink.heads, 1);
    EXPECT_EQ(sink.head.status, c.status);
    EXPECT_EQ(sink.received, c.body);
    if (c.status != 304) {
      EXPECT_EQ(sink.head.content_length, c.body.size());
    }
    EXPECT_EQ(sink.head.range_start, c.range_start);
    EXPECT_EQ(sink.head.complete_size, c.complete_size);
  }
}

TEST_F(WinHttpGet, SendsTheRangeHeaderOnEveryHopAndNoneWithoutAnOffset) {
  recording_sink plain, ranged;
  ASSERT_TRUE(http_get(request_for(server.url("/file")), plain));
  ASSERT_TRUE(http_get(request_for(server.url("/to-absolute"), 3), ranged));
  EXPECT_EQ(server.ranges(),
            (std::vector<std::string>{"", "bytes=3-", "bytes=3-", "bytes=3-", "bytes=3-"}));
}

TEST_F(WinHttpGet, ClassifiesEveryFailureByWhereItHappened) {
  silent_server hanging;
  struct failure_case {
    std::string url;
    bool allow_http;
    failed_at where;
    const char *description;
    const char *received;
  };
  const failure_case cases[] = {
      {"not an address", true, failed_at::request, "not a valid http or https URL", ""},
      {server.url("/file"), false, failed_at::request, "only https addresses are allowed", ""},
      {server.url("/loop"), true, failed_at::request, "redirected more than 10 times", ""},
      {server.url("/to-ftp"), true, failed_at::request, "not a valid http or https URL", ""},
      {closed_port_url(), true, failed_at::request, "could not connect to the server", ""},
      {hanging.base_url() + "/file", true, failed_at::request, "the server did not answer in time",
       ""},
      {server.url("/cut"), true, failed_at::body, "", "0123456789"},
      {server.url("/stall"), true, failed_at::body, "the server did not answer in time",
       "0123456789"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.url);
    recording_sink sink;
    auto request = request_for(c.url);
    request.allow_http = c.allow_http;
    auto outcome = http_get(request, sink);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(where_failed(outcome.error()), c.where);
    EXPECT_NE(outcome.error().message.find(c.description), std::string::npos) << outcome.error();
    EXPECT_FALSE(outcome.error().message.empty());
    EXPECT_EQ(sink.received, c.received);
  }
}

TEST_F(WinHttpGet, ASinkRefusalEndsTheTransferWithItsText) {
  recording_sink at_head, at_chunk;
  at_head.refuse_head = true;
  at_chunk.refuse_chunk = true;
  auto head_outcome = http_get(request_for(server.url("/file")), at_head);
  auto chunk_outcome = http_get(request_for(server.url("/file")), at_chunk);
  ASSERT_FALSE(head_outcome);
  EXPECT_EQ(where_failed(head_outcome.error()), failed_at::sink);
  EXPECT_EQ(head_outcome.error().message, "refused the head");
  EXPECT_TRUE(at_head.received.empty());
  ASSERT_FALSE(chunk_outcome);
  EXPECT_EQ(where_failed(chunk_outcome.error()), failed_at::sink);
  EXPECT_EQ(chunk_outcome.error().message, "refused a chunk");
}

TEST(WindowsUpdateSettings, ManifestLivesUnderTheWindowsSegment) {
  EXPECT_EQ(update_platform, "windows-x86_64");
}

} // namespace
