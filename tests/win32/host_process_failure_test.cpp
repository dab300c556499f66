// What the Windows host does when one of the runtime's processes ends, through a fake web view.

#include "fake_webview2.hpp"

#include "host/win32/process_failure.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace meme::testing_support {
namespace {

using meme::host::process_recovery;
using meme::host::recovery_for;
using meme::host::reload_limit;
using meme::host::watch_process_failures;

TEST(ProcessFailure, TheBrowserGivesANewViewTheRendererAReloadOthersNothing) {
  struct kind_case {
    int kind;
    process_recovery recovery;
  };
  const kind_case cases[] = {
      {process_failed_browser_exited, process_recovery::recreate},
      {process_failed_render_exited, process_recovery::reload},
      {process_failed_render_unresponsive, process_recovery::none}, // it may answer again
      {process_failed_frame_render_exited, process_recovery::none}, // the page has no frames
      {6, process_recovery::none}, // the GPU process: the runtime starts it again itself
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    reload_limit limit;
    EXPECT_EQ(
        recovery_for(static_cast<process_failed_kind>(c.kind), limit, reload_limit::clock::now()),
        c.recovery);
  }
}

TEST(ProcessFailure, APageThatKeepsFailingIsGivenUpOn) {
  reload_limit limit(3, std::chrono::minutes(1));
  const auto start = reload_limit::clock::now();
  EXPECT_EQ(recovery_for(process_failed_render_exited, limit, start), process_recovery::reload);
  EXPECT_EQ(recovery_for(process_failed_browser_exited, limit, start), process_recovery::recreate);
  EXPECT_EQ(recovery_for(process_failed_render_exited, limit, start), process_recovery::reload);
  EXPECT_EQ(recovery_for(process_failed_render_exited, limit, start + std::chrono::seconds(5)),
            process_recovery::give_up);
  // A failure long after the others starts the count again.
  EXPECT_EQ(recovery_for(process_failed_render_exited, limit, start + std::chrono::minutes(2)),
            process_recovery::reload);
}

TEST(ProcessFailure, TheViewsReportsReachTheHost) {
  auto view = make_fake<fake_view>();
  reload_limit limit;
  std::vector<process_recovery> seen;
  watch_process_failures(view.get(), limit, [&](process_recovery what) { seen.push_back(what); });
  ASSERT_TRUE(view->process_failed);
  for (const auto kind : {process_failed_render_exited, process_failed_browser_exited}) {
    auto args = make_fake<fake_process_failed_args>(kind);
    view->process_failed->Invoke(view.get(), args.get());
  }
  EXPECT_EQ(seen,
            (std::vector<process_recovery>{process_recovery::reload, process_recovery::recreate}));
}

} // namespace
} // namespace meme::testing_support
