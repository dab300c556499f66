#include "commands/start_at_login.hpp"

#include "core/os_error.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <string>

namespace meme {

namespace {

constexpr const wchar_t *run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

result<std::string> running_program() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size())
    return fail(os_error(static_cast<int>(GetLastError())));
  path.resize(length);
  return win32::narrow(path);
}

} // namespace

result<std::filesystem::path> start_at_login_place() {
  return std::filesystem::path(L"HKEY_CURRENT_USER") / run_key / start_at_login_name;
}

result<void> set_start_at_login(bool on) {
  const auto failed =
      prefixed(on ? "Failed to add the start at login: " : "Failed to remove the start at login: ");
  const auto name = win32::widen(start_at_login_name);
  HKEY key = nullptr;
  LSTATUS opened = RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0,
                                   KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr);
  if (opened != ERROR_SUCCESS)
    return fail(failed(os_error(static_cast<int>(opened))));
  LSTATUS done = ERROR_SUCCESS;
  if (on) {
    auto program = running_program();
    if (!program) {
      RegCloseKey(key);
      return fail(failed(program.error()));
    }
    const auto command = win32::widen(run_key_command(program.value()));
    done = RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE *>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  } else {
    done = RegDeleteValueW(key, name.c_str());
    if (done == ERROR_FILE_NOT_FOUND)
      done = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (done != ERROR_SUCCESS)
    return fail(failed(os_error(static_cast<int>(done))));
  return {};
}

} // namespace meme
