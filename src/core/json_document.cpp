#include "core/json_document.hpp"

namespace meme {

result<nlohmann::ordered_json> parse_json_document(std::string_view text) {
  // The reader would skip a byte-order mark silently; the files are written without one.
  if (text.starts_with("\xEF\xBB\xBF"))
    return fail("[json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
                "while parsing value - unexpected byte-order mark");
  try {
    return nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::ordered_json::exception &e) {
    // parse_error for broken text, out_of_range for a number beyond a double (1e400).
    return fail(e.what());
  }
}

} // namespace meme
