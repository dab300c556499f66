#include "bridge/reply_parts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace meme;

namespace {

// Collects what the requests for parts are answered with, in the order they are answered.
struct answers {
  std::vector<std::string> texts;

  reply_handler handler() {
    return [this](reply r) { texts.push_back((r.ok ? "ok " : "error ") + r.body); };
  }
};

} // namespace

TEST(ReplyParts, NumbersTheOpeningLine) {
  EXPECT_EQ(numbered_part("[12,\"/m/\"]\nx", 7), "[7,12,\"/m/\"]\nx");
  EXPECT_EQ(numbered_part("[0]\n", 0), "[0,0]\n");
}

TEST(ReplyParts, AnswersRequestsInOrderWhicheverComesFirst) {
  reply_parts parts;
  answers got;
  const auto n = parts.open();
  parts.add(n, {true, "a"}, false); // a part before its request
  parts.take(n, got.handler());
  parts.take(n, got.handler()); // requests before their parts
  parts.take(n, got.handler());
  parts.add(n, {true, "b"}, false);
  parts.add(n, {true, "c"}, true);
  parts.take(n, got.handler());
  const std::string gone = "error " + not_in_progress_text(n);
  EXPECT_EQ(got.texts, (std::vector<std::string>{"ok a", "ok b", "ok c", gone}));
}

TEST(ReplyParts, RequestsAheadOfTheEndAndErrorsCloseTheReply) {
  reply_parts parts;
  answers got;
  const auto n = parts.open();
  parts.take(n, got.handler());
  parts.take(n, got.handler());
  parts.add(n, {false, "Failed to read entry: Input/output error (os error 5)"}, true);
  EXPECT_EQ(got.texts,
            (std::vector<std::string>{"error Failed to read entry: Input/output error (os error 5)",
                                      "error " + not_in_progress_text(n)}));
  got.texts.clear();
  parts.take(12345, got.handler());
  EXPECT_EQ(got.texts, std::vector<std::string>{"error " + not_in_progress_text(12345)});
}

TEST(ReplyParts, TheOldestAbandonedReplyMakesRoom) {
  reply_parts parts;
  answers got;
  const auto oldest = parts.open();
  parts.take(oldest, got.handler());
  for (std::size_t i = 1; i < reply_parts::max_open; ++i)
    (void)parts.open();
  EXPECT_TRUE(got.texts.empty());
  const auto newest = parts.open();
  EXPECT_EQ(got.texts,
            std::vector<std::string>{"error reply abandoned: too many replies in progress"});
  parts.add(oldest, {true, "late"}, true); // its scan ends after all: dropped quietly
  parts.add(newest, {true, "x"}, true);
  parts.take(newest, got.handler());
  EXPECT_EQ(got.texts.back(), "ok x");
}
