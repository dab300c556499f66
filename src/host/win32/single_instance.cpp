#include "host/win32/single_instance.hpp"

#include "core/os_error.hpp"

#include <chrono>
#include <string>
#include <thread>

namespace meme::host {

namespace {

using namespace std::chrono_literals;

constexpr auto claim_patience = 10s;
constexpr auto retry_pause = 50ms;
constexpr UINT answer_timeout_ms = 5000;

std::wstring mutex_name() {
  wchar_t user[257] = {};
  DWORD size = 257;
  if (!GetUserNameW(user, &size))
    user[0] = L'\0';
  std::wstring name = L"Local\\com.nuonuo.app.instance.";
  // a name holds no backslash
  for (const wchar_t *c = user; *c != L'\0'; ++c)
    name += *c == L'\\' ? L'_' : *c;
  return name;
}

bool handed_over(const wchar_t *window_class) {
  HWND running = FindWindowW(window_class, nullptr);
  if (running == nullptr)
    return false;
  DWORD process = 0;
  GetWindowThreadProcessId(running, &process);
  // This start is the user's latest input: the running program may take the foreground.
  AllowSetForegroundWindow(process);
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(running, activation_message(), 0, 0, SMTO_ABORTIFHUNG,
                             answer_timeout_ms, &answer) != 0 &&
         static_cast<LRESULT>(answer) == activation_answer;
}

} // namespace

UINT activation_message() {
  static const UINT message = RegisterWindowMessageW(L"com.nuonuo.app.activate");
  return message;
}

void instance_owner::release() {
  if (m_mutex != nullptr) {
    CloseHandle(m_mutex);
    m_mutex = nullptr;
  }
}

result<std::unique_ptr<instance_owner>> claim_single_instance(const wchar_t *window_class) {
  const auto name = mutex_name();
  const auto deadline = std::chrono::steady_clock::now() + claim_patience;
  for (;;) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
      return fail(os_error(static_cast<int>(GetLastError())));
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return std::make_unique<instance_owner>(mutex);
    CloseHandle(mutex);
    if (handed_over(window_class))
      return std::unique_ptr<instance_owner>{};
    if (std::chrono::steady_clock::now() > deadline)
      return fail("the running instance does not answer");
    std::this_thread::sleep_for(retry_pause);
  }
}

} // namespace meme::host
