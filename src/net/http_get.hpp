#pragma once

#include "core/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace meme::net {

// How long a dead server may hold a request. Neither bounds a slow but moving transfer.
struct time_limits {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds stall{30'000}; // no byte at all for this long ends the transfer
};

struct get_request {
  std::string url;
  std::optional<std::uint64_t> range_from; // sends "Range: bytes=N-"
  bool allow_http = false;                 // otherwise only https, redirects included
  time_limits limits;
};

// The head of the final response (after redirects).
struct response_head {
  int status = 0;
  std::optional<std::uint64_t> content_length;
  std::optional<std::uint64_t> range_start;   // from "Content-Range: bytes S-E/T"
  std::optional<std::uint64_t> complete_size; // T of the same header, when known
};

// Receives one response: its head once, then its body chunk by chunk as the network delivers it.
// A failure from either ends the transfer and becomes its outcome.
class response_sink {
public:
  virtual ~response_sink() = default;
  virtual result<void> on_head(const response_head &head) = 0;
  virtual result<void> on_chunk(std::span<const char> bytes) = 0;
};

// Where a transfer failed: the code of its error.
enum class failed_at {
  request = 1, // no response head arrived: address, name, connection, TLS, time-out
  body,        // the head arrived, the body did not arrive whole
  sink,        // the sink refused; the message is its text
};

[[nodiscard]] inline error_info transfer_error(failed_at where, std::string message) {
  return {static_cast<int>(where), std::move(message)};
}

[[nodiscard]] inline failed_at where_failed(const error_info &error) {
  return static_cast<failed_at>(error.code);
}

// One GET with a fresh client; redirects followed. Errors: the client's description or the
// sink's text, with a failed_at as their code.
[[nodiscard]] result<void> http_get(const get_request &request, response_sink &sink);

} // namespace meme::net
