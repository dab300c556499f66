#pragma once

#include "commands/start_at_login.hpp"
#include "core/win32/utf16.hpp"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace meme::testing_support {

// Each test program runs in a Wine prefix of its own, whose registry is the test's alone.
inline void keep_start_at_login_in(const std::filesystem::path &) {}

// The Run key's value; nullopt while there is none.
inline std::optional<std::string> registered_start_at_login() {
  wchar_t value[4096];
  DWORD size = sizeof value;
  const auto name = win32::widen(start_at_login_name);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                   name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return win32::narrow(value);
}

} // namespace meme::testing_support
