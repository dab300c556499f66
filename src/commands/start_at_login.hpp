#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace meme {

// The command-line flag with which the program starts hidden in the tray (the start at login).
inline constexpr std::string_view hidden_start_flag = "--hidden";

// The name under which the start at login is registered: the XDG autostart entry's file name
// (without ".desktop") and the value's name under the per-user Run key.
inline constexpr const char *start_at_login_name = "nuonuo-meme";

// The XDG autostart entry that starts `program` (an absolute path, UTF-8) hidden, with its
// path quoted and escaped as the Desktop Entry Specification asks. Fails for a path no entry
// can hold (control characters).
[[nodiscard]] result<std::string> autostart_entry(const std::string &program);

// The Run key's command line that starts `program` (an absolute path, UTF-8) hidden.
[[nodiscard]] std::string run_key_command(const std::string &program);

// Registers (`on`) or removes the start at login of the running program with the system: on
// Linux the autostart entry in $XDG_CONFIG_HOME/autostart, on Windows the value under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run. Removing what is not there succeeds.
[[nodiscard]] result<void> set_start_at_login(bool on);

// Where the start at login is registered now: the entry's file (Linux), or the key's path and
// value name (Windows), for error texts and tests.
[[nodiscard]] result<std::filesystem::path> start_at_login_place();

} // namespace meme
