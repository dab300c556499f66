#include "commands/update_manifest.hpp"

#include "core/json_document.hpp"

namespace meme {

namespace {

constexpr std::string_view parse_failed = "Failed to parse update info: ";

std::string string_or_empty(const nlohmann::ordered_json &manifest, const char *key) {
  auto it = manifest.find(key);
  return it != manifest.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

result<update_info> parse_update_manifest(std::string_view body, std::string_view base_url) {
  auto parsed = parse_json_document(body).transform_error(prefixed(parse_failed));
  if (!parsed)
    return failure{parsed.error()};
  const auto &manifest = parsed.value();
  if (!manifest.is_object())
    return fail("Invalid version in update info");
  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string())
    return fail("Invalid version in update info");
  auto filename = manifest.find("filename");
  if (filename == manifest.end() || !filename->is_string())
    return fail("Invalid filename in update info");

  update_info info;
  info.version = version->get<std::string>();
  info.changelog = string_or_empty(manifest, "changelog");
  if (auto size = manifest.find("size"); size != manifest.end() && size->is_number_unsigned())
    info.size = size->get<std::uint64_t>();
  info.download_url = std::string(base_url) + "/software/nuonuo/" + filename->get<std::string>();
  return info;
}

} // namespace meme
