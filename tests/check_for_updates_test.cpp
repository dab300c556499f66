/*
 * Runs the update check against real servers on the loopback interface, so the HTTP client, status
 * handling and manifest parsing are tested together. The fixture serves one manifest whose status
 * and body a test can swap between checks; tests about redirects register their own handlers
 * instead. Others use a closed port, a server that never answers, or a client that refuses plain
 * http. The last test goes through the command table and compares the reply as text.
 */
#include "bridge/command_table.hpp"
#include "commands/check_for_updates.hpp"
#include "net/http_status.hpp"

#include "fake_app_handle.hpp"
#include "http_client_texts.hpp"
#include "loopback_server.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace meme;
using meme::testing_support::closed_port_url;
using meme::testing_support::fake_app_handle;
using meme::testing_support::loopback_server;
using meme::testing_support::silent_server;
using namespace std::chrono_literals;

namespace {

// The path includes the platform the test was built for, so the handlers answer the address that
// this build asks for.
const std::string manifest_path =
    "/software/nuonuo/" + std::string(update_platform) + "/latest.json";

// `true` permits plain http, which the loopback server speaks. The short time limits keep the test
// with the silent server quick.
update_server server_at(const std::string &base_url) {
  return {base_url, true, {2000ms, 1000ms}};
}

class CheckForUpdates : public ::testing::Test {
protected:
  // Answers the manifest path with `status` and `body` from now on.
  void publish(int status, const std::string &body) {
    // The handler runs on a server thread, so status and body are changed and read under the same
    // lock.
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_body = body;
    // The handler is registered once and reads the members on each request; later calls only need
    // to change the values.
    if (m_published)
      return;
    m_published = true;
    server->Get(manifest_path, [this](const httplib::Request &, httplib::Response &res) {
      std::lock_guard lock(m_mutex);
      res.status = m_status;
      res.set_content(m_body, "application/json");
    });
  }
  result<update_info> check() { return check_for_updates(server_at(server.base_url())); }

  loopback_server server;

private:
  std::mutex m_mutex;
  int m_status = 200;
  std::string m_body;
  bool m_published = false;
};

TEST_F(CheckForUpdates, ReadsManifestsOfEveryShape) {
  struct manifest_case {
    const char *body;
    const char *version, *file, *changelog;
    std::uint64_t size;
  };
  // An optional field of the wrong kind does not fail the check: sizes of 12.5, -3 and "100"
  // become 0, and a changelog of 7 becomes empty. 18446744073709551615 is the largest 64-bit value
  // and is kept; one more no longer fits and gives 0.
  const manifest_case cases[] = {
      {R"({"version":"1.2.0","filename":"setup.exe"})", "1.2.0", "setup.exe", "", 0},
      {R"({"version":"0.1.0","filename":"a b.exe","changelog":"修复","size":123,"x":[1]})", "0.1.0",
       "a b.exe", "修复", 123},
      {R"({"version":"1","filename":"f","size":12.5,"changelog":7})", "1", "f", "", 0},
      {R"({"version":"1","filename":"f","size":-3})", "1", "f", "", 0},
      {R"({"version":"1","filename":"f","size":"100"})", "1", "f", "", 0},
      {R"({"version":"1","filename":"f","size":18446744073709551615})", "1", "f", "",
       18446744073709551615u},
      {R"({"version":"1","filename":"f","size":18446744073709551616})", "1", "f", "", 0},
      {R"({"version":"0.0.9","filename":""})", "0.0.9", "", "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    publish(200, c.body);
    auto info = check();
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info.value().version, c.version);
    // The file name is appended as it stands: "a b.exe" keeps its blank, and an empty name leaves
    // the address of the folder.
    EXPECT_EQ(info.value().download_url,
              server.base_url() + "/software/nuonuo/" + std::string(c.file));
    EXPECT_EQ(info.value().changelog, c.changelog);
    EXPECT_EQ(info.value().size, c.size);
  }
}

TEST_F(CheckForUpdates, RefusesManifestsInTheOrderOfItsChecks) {
  // The version is checked before the file name, so {} lacks both but reports the version. JSON
  // that is not an object, such as [1,2] or null, gets the same message.
  const std::pair<const char *, const char *> cases[] = {
      {R"({"version":2,"filename":"f"})", "Invalid version in update info"},
      {R"({"filename":"f"})", "Invalid version in update info"},
      {R"({})", "Invalid version in update info"},
      {R"([1,2])", "Invalid version in update info"},
      {"null", "Invalid version in update info"},
      {R"({"version":"1"})", "Invalid filename in update info"},
      {R"({"version":"1","filename":null})", "Invalid filename in update info"},
  };
  for (const auto &[body, error] : cases) {
    SCOPED_TRACE(body);
    publish(200, body);
    auto info = check();
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().message, error);
  }
}

TEST_F(CheckForUpdates, BodyThatIsNotJsonNamesWhereReadingStopped) {
  publish(200, "<html>not json</html>");
  auto info = check();
  ASSERT_FALSE(info);
  EXPECT_TRUE(info.error().message.starts_with("Failed to parse update info: ")) << info.error();
  // The very first character, "<", cannot start a JSON value, so the parser stops at column 1.
  EXPECT_NE(info.error().message.find("line 1, column 1"), std::string::npos) << info.error();
}

TEST_F(CheckForUpdates, StatusOutside2xxIsAnHttpErrorWithItsStandardPhrase) {
  // 599 has no standard phrase and gets the placeholder. 304 is a 3xx status, but without a
  // Location there is nothing to follow, so it is reported as an error too.
  const std::pair<int, const char *> cases[] = {
      {404, "HTTP error: 404 Not Found"},
      {500, "HTTP error: 500 Internal Server Error"},
      {416, "HTTP error: 416 Range Not Satisfiable"},
      {599, "HTTP error: 599 <unknown status code>"},
      {304, "HTTP error: 304 Not Modified"},
  };
  for (const auto &[status, error] : cases) {
    SCOPED_TRACE(status);
    publish(status, R"({"version":"1","filename":"f"})"); // a valid body is not read
    auto info = check();
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().message, error);
  }
}

TEST_F(CheckForUpdates, FollowsRedirects) {
  // The Location is only a path, so the client has to complete it with the scheme, host and port
  // of the server that answered.
  server->Get(manifest_path, [](const httplib::Request &, httplib::Response &res) {
    res.set_redirect("/moved/latest.json", 302);
  });
  server->Get("/moved/latest.json", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(R"({"version":"2.0.0","filename":"x.exe"})", "application/json");
  });
  auto info = check();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info.value().version, "2.0.0");
  // The address comes from the base URL, not from where the manifest was found.
  EXPECT_EQ(info.value().download_url, server.base_url() + "/software/nuonuo/x.exe");
}

TEST_F(CheckForUpdates, EndlessRedirectsFailToFetch) {
  server->Get(manifest_path, [](const httplib::Request &, httplib::Response &res) {
    // Points back at itself, so only the client's limit of ten redirects ends the check.
    res.set_redirect(manifest_path, 302);
  });
  auto info = check();
  ASSERT_FALSE(info);
  EXPECT_TRUE(info.error().message.starts_with("Failed to fetch update info: ")) << info.error();
}

TEST(CheckForUpdatesWithoutAServer, FailsToFetchWithTheClientsDescription) {
  // Kept alive for the whole test, so that its address still accepts connections when its row is
  // reached.
  silent_server hanging;
  const std::pair<std::string, const char *> cases[] = {
      {closed_port_url(), meme::testing_support::refused_connection_text},
      {hanging.base_url(), meme::testing_support::stalled_server_text},
      {"", "this build has no update server"},
  };
  for (const auto &[base_url, description] : cases) {
    SCOPED_TRACE(base_url);
    const auto start = std::chrono::steady_clock::now();
    auto info = check_for_updates(server_at(base_url));
    ASSERT_FALSE(info);
    EXPECT_TRUE(info.error().message.starts_with("Failed to fetch update info: ")) << info.error();
    EXPECT_NE(info.error().message.find(description), std::string::npos) << info.error();
    // A generous bound over limits of 2000 ms and 1000 ms: it catches a check that hangs without
    // failing on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
}

TEST(CheckForUpdatesShippedBuild, RefusesPlainHttp) {
  loopback_server server;
  // The same kind of address as in the other tests, but with `false` for plain http; the check has
  // to fail although the server is running.
  auto info = check_for_updates({server.base_url(), false, {}});
  ASSERT_FALSE(info);
  EXPECT_TRUE(info.error().message.starts_with("Failed to fetch update info: ")) << info.error();
  EXPECT_TRUE(server.ranges().empty()); // nothing reached the server
}

TEST(HttpStatus, LineHasThreeDigitsAndThePhrase) {
  EXPECT_EQ(net::status_line(206), "206 Partial Content");
  EXPECT_EQ(net::status_line(418), "418 I'm a teapot");
  EXPECT_EQ(net::status_line(299), "299 <unknown status code>");
  EXPECT_EQ(net::http_error_text(503), "HTTP error: 503 Service Unavailable");
}

} // namespace

namespace {

TEST(CheckForUpdatesCommand, AnswersTheFourKeysInOrderOverTheBridge) {
  loopback_server server;
  server->Get(manifest_path, [](const httplib::Request &, httplib::Response &res) {
    // The manifest lists its keys in a different order from the expected reply, so the test shows
    // that the order is the command's own.
    res.set_content(R"({"size":5,"changelog":"c","filename":"s.exe","version":"1.2.0"})",
                    "application/json");
  });
  // The command is given no address, so the base URL has to be set before it runs. It ends in a
  // slash here, yet the expected download_url has a single one before "software".
  meme::use_update_base_url(server.base_url() + "/"); // as meme-cmd does
  fake_app_handle app;
  auto reply = find_command("check_for_updates")->run(nlohmann::json::object(), app);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), R"({"version":"1.2.0","download_url":")" + server.base_url() +
                               R"(/software/nuonuo/s.exe","changelog":"c","size":5})");
}

} // namespace
