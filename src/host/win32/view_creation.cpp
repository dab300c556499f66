#include "host/win32/view_creation.hpp"

#include <cstdio>
#include <utility>

namespace meme::host {

using namespace webview2;

namespace {

constexpr const char *runtime_failed = "the web view runtime could not be started";
constexpr const char *view_failed = "the web view could not be created";

} // namespace

std::string hresult_text(const char *what, HRESULT code) {
  char text[32];
  std::snprintf(text, sizeof text, " (HRESULT 0x%08lX)", static_cast<unsigned long>(code));
  return std::string(what) + text;
}

view_creation::view_creation(steps steps) : m_steps(std::move(steps)) {}

bool view_creation::start() {
  return start_attempt();
}

void view_creation::attach(HWND parent, ready_handler ready) {
  m_parent = parent;
  m_ready = std::move(ready);
  if (m_environment && !m_finished)
    create_controller();
}

void view_creation::start_again() {
  m_finished = false;
  m_first_attempt = m_attempt + 1;
  (void)start_attempt();
}

bool view_creation::start_attempt() {
  const int attempt = ++m_attempt;
  m_environment = {};
  auto done = make_callback<environment_handler>(
      [this, attempt](HRESULT error, ICoreWebView2Environment *made) {
        on_environment(attempt, error, made);
        return S_OK;
      });
  const environment_start started = m_steps.start_environment(done.get());
  // Without any runtime at the start there is nothing to try again with.
  if (!started.runtime_found && attempt == 1)
    return false;
  if (!started.runtime_found || FAILED(started.result))
    attempt_failed(attempt, runtime_failed,
                   FAILED(started.result) ? started.result : HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  return true;
}

bool view_creation::is_current(int attempt) const {
  return attempt == m_attempt && attempt != m_failed_attempt && !m_finished;
}

void view_creation::on_environment(int attempt, HRESULT error, ICoreWebView2Environment *made) {
  if (!is_current(attempt))
    return;
  if (FAILED(error) || made == nullptr) {
    attempt_failed(attempt, runtime_failed, FAILED(error) ? error : E_POINTER);
    return;
  }
  m_environment = com_ptr<ICoreWebView2Environment>::share(made);
  if (m_parent != nullptr)
    create_controller();
}

void view_creation::create_controller() {
  const int attempt = m_attempt;
  auto done = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [this, attempt](HRESULT error, ICoreWebView2Controller *made) {
        on_controller(attempt, error, made);
        return S_OK;
      });
  const HRESULT started = m_environment->CreateCoreWebView2Controller(m_parent, done.get());
  if (FAILED(started))
    attempt_failed(attempt, view_failed, started);
}

void view_creation::on_controller(int attempt, HRESULT error, ICoreWebView2Controller *made) {
  if (!is_current(attempt)) {
    // A view of an abandoned attempt must not stay in the window beside the new one.
    if (SUCCEEDED(error) && made != nullptr)
      made->Close();
    return;
  }
  if (FAILED(error) || made == nullptr) {
    attempt_failed(attempt, view_failed, FAILED(error) ? error : E_POINTER);
    return;
  }
  m_finished = true;
  auto environment = m_environment;
  m_ready(environment.get(), made);
}

void view_creation::attempt_failed(int attempt, const char *what, HRESULT error) {
  // An attempt fails once, even when the runtime both calls back and answers with the failure.
  if (!is_current(attempt))
    return;
  m_failed_attempt = attempt;
  m_environment = {};
  const std::string reason = hresult_text(what, error);
  if (error == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) ||
      attempt - m_first_attempt + 1 >= view_creation_attempts) {
    m_finished = true;
    m_steps.failed(reason);
    return;
  }
  if (m_steps.retrying)
    m_steps.retrying(reason);
  m_steps.later([this] { (void)start_attempt(); });
}

} // namespace meme::host
