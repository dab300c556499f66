#pragma once

#include "host/win32/com_support.hpp"
#include "host/win32/webview2.hpp"
#include "host/win32/webview2_loader.hpp"

#include <windows.h>

#include <functional>
#include <string>

namespace meme::host {

// How many environments are tried before the host gives up on the web view.
inline constexpr int view_creation_attempts = 3;

// Makes the web view's environment and then its controller in the main window. A failure of
// either starts over from a new environment, up to view_creation_attempts times in all, except
// ERROR_INVALID_STATE: the profile is held by a browser with other options, which no retry cures.
// Everything happens on the thread that created it, which must pump messages.
class view_creation {
public:
  using environment_handler = webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
  struct steps {
    // Starts making a new environment; the handler is called later on this thread.
    std::function<environment_start(environment_handler *)> start_environment;
    // Runs a task later on this thread: a new attempt never starts inside the runtime's callback.
    std::function<void(std::function<void()>)> later;
    // Every attempt failed, or one failed for good; called once, with the reason.
    std::function<void(const std::string &reason)> failed;
    // An attempt failed and another follows.
    std::function<void(const std::string &reason)> retrying;
  };
  using ready_handler = std::function<void(webview2::ICoreWebView2Environment *,
                                           webview2::ICoreWebView2Controller *)>;

  explicit view_creation(steps steps);
  view_creation(const view_creation &) = delete;
  view_creation &operator=(const view_creation &) = delete;

  // The first attempt, before any window exists; false when no runtime is installed at all
  // (nothing is called then).
  [[nodiscard]] bool start();
  // The window the controller goes into; `ready` is called once, when the view is made.
  void attach(HWND parent, ready_handler ready);
  // Once the made view's browser process has ended: a new view for the same window from a new
  // environment, with view_creation_attempts of its own; `ready` is called again when it is made.
  void start_again();

private:
  // False when no runtime is installed.
  bool start_attempt();
  // Not failed, given up or superseded: its answers still count.
  [[nodiscard]] bool is_current(int attempt) const;
  void on_environment(int attempt, HRESULT error, webview2::ICoreWebView2Environment *made);
  void create_controller();
  void on_controller(int attempt, HRESULT error, webview2::ICoreWebView2Controller *made);
  void attempt_failed(int attempt, const char *what, HRESULT error);

  steps m_steps;
  ready_handler m_ready;
  HWND m_parent = nullptr;
  int m_attempt = 0;
  int m_first_attempt = 1; // of this creation: start_again begins another
  int m_failed_attempt = 0;
  bool m_finished = false;
  com_ptr<webview2::ICoreWebView2Environment> m_environment;
};

// "what (HRESULT 0x........)"
[[nodiscard]] std::string hresult_text(const char *what, HRESULT code);

} // namespace meme::host
