// The Windows host's making of the environment and controller, against a scripted runtime: which
// failures are tried again from a new environment, and when the host gives up.

#include "fake_webview2.hpp"

#include "host/win32/view_creation.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace meme::testing_support {
namespace {

using meme::host::environment_start;
using meme::host::view_creation;

constexpr HRESULT invalid_state = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// What the runtime answers in one attempt: its own return values and what its handlers get.
struct attempt_script {
  HRESULT start = S_OK;
  HRESULT environment = S_OK;
  HRESULT create = S_OK;
  HRESULT controller = S_OK;
};

class closable_controller final : public fake<ICoreWebView2Controller> {
public:
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveFocus(move_focus_reason) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    ++closed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2 **) override { return E_NOTIMPL; }
  int closed = 0;
};

// The runtime: answers come later, from `pending`, as they come from the message loop.
struct scripted_runtime {
  class environment final : public fake<ICoreWebView2Environment> {
  public:
    environment(scripted_runtime &runtime, attempt_script script)
        : m_runtime(runtime), m_script(script) {}
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler) override {
      m_runtime.parents.push_back(parent);
      auto done =
          com_ptr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
      auto made = make_fake<closable_controller>();
      m_runtime.controllers.push_back(made);
      const HRESULT answer = m_script.controller;
      if (SUCCEEDED(m_script.create) || m_runtime.answers_after_refusal)
        m_runtime.pending.push_back([done, made, answer] {
          done->Invoke(answer, SUCCEEDED(answer) ? made.get() : nullptr);
        });
      return m_script.create;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
        IStream *, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse **) override {
      return E_NOTIMPL;
    }

  private:
    scripted_runtime &m_runtime;
    attempt_script m_script;
  };

  environment_start start(view_creation::environment_handler *handler) {
    const attempt_script script =
        started < attempts.size() ? attempts[started] : attempt_script{E_UNEXPECTED};
    ++started;
    if (!installed)
      return {false, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
    if (SUCCEEDED(script.start)) {
      auto done = com_ptr<view_creation::environment_handler>::share(handler);
      com_ptr<environment> made(new environment(*this, script));
      environments.push_back(made);
      pending.push_back([done, made, script] {
        done->Invoke(script.environment, SUCCEEDED(script.environment) ? made.get() : nullptr);
      });
    }
    return {true, script.start};
  }

  void run_pending() {
    while (!pending.empty()) {
      auto task = std::move(pending.front());
      pending.pop_front();
      task();
    }
  }

  std::vector<attempt_script> attempts;
  bool installed = true;
  bool answers_after_refusal = false; // a runtime that refuses and still calls back
  std::size_t started = 0;
  std::deque<std::function<void()>> pending;
  std::vector<com_ptr<environment>> environments;
  std::vector<com_ptr<closable_controller>> controllers;
  std::vector<HWND> parents;
};

// A made view or the reason given up with, and the reasons of the attempts tried again.
struct outcome {
  ICoreWebView2Environment *environment = nullptr;
  ICoreWebView2Controller *controller = nullptr;
  int ready = 0;
  std::vector<std::string> failures, retries;
};

const HWND main_window = reinterpret_cast<HWND>(0x1234);

outcome create(scripted_runtime &runtime, bool window_first, bool *found = nullptr) {
  outcome seen;
  view_creation creation({
      [&](view_creation::environment_handler *handler) { return runtime.start(handler); },
      [&](std::function<void()> task) { runtime.pending.push_back(std::move(task)); },
      [&](const std::string &reason) { seen.failures.push_back(reason); },
      [&](const std::string &reason) { seen.retries.push_back(reason); },
  });
  const bool started = creation.start();
  if (found != nullptr)
    *found = started;
  if (!started)
    return seen;
  if (!window_first)
    runtime.run_pending(); // the runtime may answer before the window exists
  creation.attach(main_window,
                  [&](ICoreWebView2Environment *environment, ICoreWebView2Controller *controller) {
                    seen.environment = environment;
                    seen.controller = controller;
                    ++seen.ready;
                  });
  runtime.run_pending();
  return seen;
}

struct creation_case {
  const char *name;
  std::vector<attempt_script> attempts;
  std::size_t environments_started;
  std::vector<std::string> failures; // empty when the view is made
};

TEST(ViewCreation, FailuresAreTriedAgainFromANewEnvironmentUnlessTheStateIsInvalid) {
  const creation_case cases[] = {
      {"environment fails once", {{.environment = E_FAIL}, {}}, 2, {}},
      {"controller fails once", {{.controller = E_ABORT}, {}}, 2, {}},
      {"runtime refuses to start once", {{.start = E_OUTOFMEMORY}, {}}, 2, {}},
      {"controller refused once", {{.create = E_FAIL}, {}}, 2, {}},
      {"fails twice", {{.environment = E_FAIL}, {.controller = E_FAIL}, {}}, 3, {}},
      {"environment in an invalid state",
       {{.environment = invalid_state}, {}},
       1,
       {"the web view runtime could not be started (HRESULT 0x8007139F)"}},
      {"controller in an invalid state",
       {{.controller = invalid_state}, {}},
       1,
       {"the web view could not be created (HRESULT 0x8007139F)"}},
      {"every attempt fails",
       {{.controller = E_FAIL}, {.environment = E_ABORT}, {.controller = E_FAIL}, {}},
       3,
       {"the web view could not be created (HRESULT 0x80004005)"}},
  };
  for (const auto &c : cases) {
    for (bool window_first : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (window_first ? ", window first" : ", runtime first"));
      scripted_runtime runtime;
      runtime.attempts = c.attempts;
      const outcome seen = create(runtime, window_first);
      EXPECT_EQ(runtime.started, c.environments_started);
      EXPECT_EQ(seen.failures, c.failures);
      EXPECT_EQ(seen.retries.size(), c.environments_started - 1);
      if (c.failures.empty()) {
        ASSERT_EQ(seen.ready, 1);
        // The view of the last environment, in the main window.
        EXPECT_EQ(seen.environment, runtime.environments.back().get());
        EXPECT_EQ(seen.controller, runtime.controllers.back().get());
      } else {
        EXPECT_EQ(seen.ready, 0);
      }
      for (HWND parent : runtime.parents)
        EXPECT_EQ(parent, main_window);
    }
  }
}

TEST(ViewCreation, WithoutARuntimeNothingIsTriedAgain) {
  scripted_runtime runtime;
  runtime.installed = false;
  bool found = true;
  const outcome seen = create(runtime, false, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(runtime.started, 1u);
  EXPECT_TRUE(seen.failures.empty());
  EXPECT_TRUE(seen.retries.empty());
  EXPECT_TRUE(runtime.pending.empty());
}

TEST(ViewCreation, AViewOfAnAbandonedAttemptIsClosedAndNotUsed) {
  scripted_runtime runtime;
  runtime.attempts = {{.create = E_FAIL}, {}};
  runtime.answers_after_refusal = true; // the refused controller still arrives, late
  const outcome seen = create(runtime, true);
  ASSERT_EQ(seen.ready, 1);
  ASSERT_EQ(runtime.controllers.size(), 2u);
  EXPECT_EQ(runtime.controllers[0]->closed, 1);
  EXPECT_EQ(runtime.controllers[1]->closed, 0);
  EXPECT_EQ(seen.controller, runtime.controllers[1].get());
  EXPECT_EQ(seen.retries,
            std::vector<std::string>{"the web view could not be created (HRESULT 0x80004005)"});
}

// After the browser process ended the same window gets a new view from a new environment, with
// attempts of its own.
TEST(ViewCreation, ANewViewIsMadeAgainAfterTheBrowserProcessEnded) {
  scripted_runtime runtime;
  // The first view, then two failures and the view made again at the third try.
  runtime.attempts = {{}, {.environment = E_FAIL}, {.controller = E_FAIL}, {}};
  outcome seen;
  view_creation creation({
      [&](view_creation::environment_handler *handler) { return runtime.start(handler); },
      [&](std::function<void()> task) { runtime.pending.push_back(std::move(task)); },
      [&](const std::string &reason) { seen.failures.push_back(reason); },
      [&](const std::string &reason) { seen.retries.push_back(reason); },
  });
  ASSERT_TRUE(creation.start());
  creation.attach(main_window,
                  [&](ICoreWebView2Environment *environment, ICoreWebView2Controller *controller) {
                    seen.environment = environment;
                    seen.controller = controller;
                    ++seen.ready;
                  });
  runtime.run_pending();
  ASSERT_EQ(seen.ready, 1);

  creation.start_again();
  runtime.run_pending();
  EXPECT_EQ(seen.ready, 2);
  EXPECT_EQ(runtime.started, 4u);
  EXPECT_EQ(seen.retries.size(), 2u);
  EXPECT_TRUE(seen.failures.empty());
  EXPECT_EQ(seen.environment, runtime.environments.back().get());
  EXPECT_EQ(seen.controller, runtime.controllers.back().get());
  for (HWND parent : runtime.parents)
    EXPECT_EQ(parent, main_window);

  // A runtime that keeps failing after the restart is given up on, as at the start.
  runtime.attempts.insert(
      runtime.attempts.end(),
      {{.environment = E_FAIL}, {.environment = E_FAIL}, {.environment = E_FAIL}});
  creation.start_again();
  runtime.run_pending();
  EXPECT_EQ(runtime.started, 7u);
  EXPECT_EQ(seen.ready, 2);
  EXPECT_EQ(seen.failures, std::vector<std::string>{
                               "the web view runtime could not be started (HRESULT 0x80004005)"});
}

} // namespace
} // namespace meme::testing_support
