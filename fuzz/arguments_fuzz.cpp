// One request as the page sends it, {"cmd": name, "args": {...}}, decoded the way the dispatcher
// and the command table do.
#include "bridge/arguments.hpp"
#include "fuzz_check.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

template <typename T> void decode(const nlohmann::json &args, std::string_view key) {
  try {
    const T value = meme::arg<T>(args, key);
    FUZZ_REQUIRE(args.is_object() && args.contains(key));
  } catch (const meme::bad_argument &e) {
    FUZZ_REQUIRE(e.key() == key);
    FUZZ_REQUIRE(!meme::bad_argument_text("rename_with_tags", e).empty());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
  auto request = nlohmann::json::parse(fuzz_text(data, size), nullptr, false);
  if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
      !request["cmd"].is_string())
    return 0;
  const nlohmann::json args =
      request.contains("args") ? std::move(request["args"]) : nlohmann::json::object();
  for (const char *key : {"folderPath", "filePath", "downloadUrl", "cmd"})
    decode<std::string>(args, key);
  for (const char *key : {"tags", "filePath"})
    decode<std::vector<std::string>>(args, key);
  decode<std::vector<std::optional<std::string>>>(args, "identities");
  // The reply carries decoded text back as JSON; invalid UTF-8 must be refused, not crash.
  try {
    (void)args.dump();
  } catch (const nlohmann::json::type_error &) {
  }
  return 0;
}
