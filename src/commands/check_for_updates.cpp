#include "commands/check_for_updates.hpp"

#include "commands/update_manifest.hpp"
#include "net/http_status.hpp"

namespace meme {

namespace {

constexpr std::string_view fetch_failed = "Failed to fetch update info: ";
constexpr std::string_view parse_failed = "Failed to parse update info: ";
// A manifest is a few hundred bytes; a server sending more is not sending a manifest.
constexpr std::size_t manifest_limit = 1 << 20;

class manifest_sink final : public net::response_sink {
public:
  result<void> on_head(const net::response_head &head) override {
    if (head.status < 200 || head.status > 299)
      return fail(net::http_error_text(head.status));
    return {};
  }
  result<void> on_chunk(std::span<const char> bytes) override {
    if (body.size() + bytes.size() > manifest_limit)
      return fail(std::string(parse_failed) + "the manifest is larger than 1 MiB");
    body.append(bytes.data(), bytes.size());
    return {};
  }
  std::string body;
};

// A transfer's failure in this command's words; the sink's texts are worded already.
error_info worded(error_info e) {
  switch (net::where_failed(e)) {
  case net::failed_at::request:
    return prefixed(fetch_failed)(std::move(e));
  case net::failed_at::body:
    return prefixed(parse_failed)(std::move(e));
  case net::failed_at::sink:
    break;
  }
  return e;
}

} // namespace

result<update_info> check_for_updates(const update_server &server) {
  if (server.base_url.empty())
    return fail(std::string(fetch_failed) + "this build has no update server");
  const std::string manifest_url =
      server.base_url + "/software/nuonuo/" + std::string(update_platform) + "/latest.json";

  manifest_sink sink;
  return net::http_get({manifest_url, std::nullopt, server.allow_http, server.limits}, sink)
      .transform_error(worded)
      .and_then([&] { return parse_update_manifest(sink.body, server.base_url); });
}

result<update_info> check_for_updates() {
  return check_for_updates(built_in_update_server());
}

} // namespace meme
