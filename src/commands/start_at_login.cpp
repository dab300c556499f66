#include "commands/start_at_login.hpp"

#include <string_view>

namespace meme {

namespace {

// Desktop Entry Specification, "The Exec key": an argument with a reserved character is quoted,
// and inside the quotes ", `, $ and \ take a backslash; a literal % is %%.
std::string quoted_exec_argument(std::string_view argument) {
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  const bool quote = argument.find_first_of(reserved) != std::string_view::npos;
  if (quote)
    out += '"';
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
      out += '\\';
    out += c;
    if (c == '%')
      out += '%';
  }
  if (quote)
    out += '"';
  return out;
}

// A string value of a desktop entry: its own backslashes are escaped once more.
std::string string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

} // namespace

result<std::string> autostart_entry(const std::string &program) {
  for (unsigned char c : program)
    if (c < 0x20 || c == 0x7f)
      return fail("the program's path has a control character, which an autostart entry cannot "
                  "hold: " +
                  program);
  const auto exec = quoted_exec_argument(program) + " " + std::string(hidden_start_flag);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Nuonuo Meme Manager\n"
         "Name[zh_CN]=糯糯表情包管理器\n"
         "Exec=" +
         string_value(exec) +
         "\n"
         "Icon=nuonuo-meme\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string run_key_command(const std::string &program) {
  // A Windows path never holds a quotation mark.
  return "\"" + program + "\" " + std::string(hidden_start_flag);
}

} // namespace meme
