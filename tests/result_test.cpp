#include "core/result.hpp"

#include "core/file_io.hpp"
#include "core/os_error.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace meme;
using meme::testing_support::temp_dir;
using meme::testing_support::write_file;

namespace {

result<int> parsed(const std::string &text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return fail({22, "not a number: " + text});
  return std::stoi(text);
}

result<int> halved(int n) {
  if (n % 2 != 0)
    return fail("odd");
  return n / 2;
}

} // namespace

TEST(Result, ChainsPassValuesOnAndErrorsByUnchanged) {
  struct chain_case {
    const char *text;
    int value;
    int code;
    const char *message;
  };
  const chain_case cases[] = {
      {"8", 5, 0, ""},
      {"7", 0, 0, "Failed to halve: odd"},
      {"x", 0, 22, "not a number: x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const auto outcome = parsed(c.text)
                             .and_then([](int n) {
                               return halved(n).transform_error(prefixed("Failed to halve: "));
                             })
                             .transform([](int n) { return n + 1; });
    if (c.message[0] == '\0') {
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(outcome.value(), c.value);
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().code, c.code);
      EXPECT_EQ(outcome.error().message, c.message);
    }
  }
}

TEST(Result, SystemErrorsKeepTheirCodeUnderACommandsWords) {
  temp_dir dir;
  write_file(dir / "file", "x");
  const auto removed = remove_file(dir / "missing");
  ASSERT_FALSE(removed);
  EXPECT_NE(removed.error().code, 0);
  EXPECT_EQ(removed.error().message, os_error_text(removed.error().code));

  const auto made = make_directories(dir / "file" / "sub").transform_error(prefixed("Failed: "));
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().code, 0);
  EXPECT_EQ(made.error().message, "Failed: " + os_error_text(made.error().code));
}
