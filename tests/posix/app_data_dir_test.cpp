#include "core/app_data_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

using namespace meme;

namespace {

// Sets or clears an environment variable for the life of the object.
class scoped_env {
public:
  scoped_env(const char *name, std::optional<std::string> value) : m_name(name) {
    if (const char *old = std::getenv(name))
      m_old = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~scoped_env() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }

private:
  const char *m_name;
  std::optional<std::string> m_old;
};

TEST(XdgAppDataDir, FollowsTheDataHomeRules) {
  const std::string passwd_home = ::getpwuid(::getuid())->pw_dir;
  struct env_case {
    std::optional<std::string> data_home, home;
    std::string expected;
  };
  const env_case cases[] = {
      {"/data/home", "/home/u", "/data/home/com.nuonuo.app"},
      {"relative/data", "/home/u", "/home/u/.local/share/com.nuonuo.app"},
      {"", "/home/u", "/home/u/.local/share/com.nuonuo.app"},
      {std::nullopt, "/home/用户", "/home/用户/.local/share/com.nuonuo.app"},
      {std::nullopt, "", passwd_home + "/.local/share/com.nuonuo.app"},
      {std::nullopt, std::nullopt, passwd_home + "/.local/share/com.nuonuo.app"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    scoped_env data_home("XDG_DATA_HOME", c.data_home);
    scoped_env home("HOME", c.home);
    auto dir = default_app_data_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(dir.value().string(), c.expected);
  }
}

TEST(XdgCacheDir, FollowsTheCacheHomeRules) {
  struct env_case {
    std::optional<std::string> cache_home;
    std::string expected;
  };
  const env_case cases[] = {
      {"/cache/home", "/cache/home/com.nuonuo.app"},
      {"relative/cache", "/home/u/.cache/com.nuonuo.app"},
      {std::nullopt, "/home/u/.cache/com.nuonuo.app"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expected);
    scoped_env cache_home("XDG_CACHE_HOME", c.cache_home);
    scoped_env home("HOME", "/home/u");
    auto dir = default_cache_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(dir.value().string(), c.expected);
  }
}

} // namespace
