/*
 * Performs one blocking GET with libcurl and streams the answer into a sink. While
 * curl_easy_perform runs, curl calls on_header and on_body, which both reach the transfer_state on
 * http_get's stack through their user pointer. That state gathers the headers of each response,
 * gives the sink the head when its blank line arrives and lets body bytes through only after that.
 * A final status such as 404 is handed to the sink like a 200 and is not an error here.
 */
#include "net/http_get.hpp"
#include "net/http_headers.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace meme::net {

namespace {

struct curl_cleanup {
  void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

// http_get runs on worker threads, so two first calls may meet here: call_once makes the later one
// wait until libcurl is set up, before either creates a handle.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Follows the header lines of every response curl reads, redirects included, and hands the
// sink the head of the response whose body will follow.
struct transfer_state {
  response_sink &sink;
  response_head head;
  bool has_location = false;
  bool head_delivered = false;
  std::optional<error_info> sink_error;

  void header_line(std::string_view line) {
    // A status line opens a new response, so everything learnt from the previous one is dropped;
    // otherwise a redirect's length could end up in the final head. "HTTP/1.1 404 Not Found" gives
    // 404, and a line without a number gives 0.
    if (starts_with_nocase(line, "http/")) {
      head = response_head{};
      has_location = false;
      head_delivered = false;
      auto blank = line.find(' ');
      if (blank != std::string_view::npos)
        head.status = static_cast<int>(number_at_start(line.substr(blank + 1)).value_or(0));
      return;
    }
    if (starts_with_nocase(line, "content-length:")) {
      // 15 is the length of "content-length:" with its colon; 9 and 14 below are counted the same
      // way.
      head.content_length = number_at_start(trim(line.substr(15)));
    } else if (starts_with_nocase(line, "location:")) {
      has_location = !trim(line.substr(9)).empty();
    } else if (starts_with_nocase(line, "content-range:")) {
      read_content_range(trim(line.substr(14)), head);
    }
  }

  // The blank line after a head: false stops the transfer.
  bool head_ended() {
    // Interim answers and redirects that curl follows carry no body for us.
    if (head.status < 200 || (head.status >= 300 && head.status < 400 && has_location))
      return true;
    head_delivered = true;
    auto accepted = sink.on_head(head);
    if (!accepted)
      sink_error = accepted.error();
    return static_cast<bool>(accepted);
  }
};

size_t on_header(char *data, size_t size, size_t count, void *user) {
  auto &state = *static_cast<transfer_state *>(user);
  std::string_view line(data, size * count);
  // curl passes header lines with their line ending, so the "\r\n" that closes a head trims to
  // nothing.
  if (trim(line).empty()) {
    if (!state.head_ended())
      return 0;
  } else {
    state.header_line(line);
  }
  return size * count;
}

size_t on_body(char *data, size_t size, size_t count, void *user) {
  auto &state = *static_cast<transfer_state *>(user);
  // The body of a skipped response is dropped but reported as consumed, because any smaller count
  // makes curl abort the transfer.
  if (!state.head_delivered)
    return size * count;
  auto written = state.sink.on_chunk({data, size * count});
  if (!written) {
    state.sink_error = written.error();
    return 0;
  }
  return size * count;
}

} // namespace

result<void> http_get(const get_request &request, response_sink &sink) {
  init_curl_once();
  std::unique_ptr<CURL, curl_cleanup> curl(curl_easy_init());
  if (!curl)
    return fail(transfer_error(failed_at::request, "the HTTP client could not be created"));

  transfer_state state{sink, {}, false, false, std::nullopt};
  char error_buffer[CURL_ERROR_SIZE] = "";
  const char *protocols = request.allow_http ? "http,https" : "https";
  // An open-ended range: 500 gives "500-", everything from byte 500 on.
  const std::string range =
      request.range_from ? std::to_string(*request.range_from) + "-" : std::string();

  CURL *c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects get the same list as the first address, so https cannot lead to plain http unless
  // allow_http is set.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L); // called on worker threads
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.limits.connect.count()));
  // A server that accepts and then sends nothing is cut off after the stall limit.
  const long stall_seconds =
      std::max<long>(1, static_cast<long>((request.limits.stall.count() + 999) / 1000));
  // Less than one byte per second counts as stalled. The limit was rounded up to whole seconds, so
  // 1500 ms gives 2; it is at least 1 because curl takes 0 as no limit.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
  if (request.range_from)
    curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());

  const CURLcode code = curl_easy_perform(c);
  // Looked at before curl's code, which would only say that a callback failed and not why the sink
  // refused.
  if (state.sink_error)
    return fail(transfer_error(failed_at::sink, std::move(state.sink_error->message)));
  if (code == CURLE_OK && state.head_delivered)
    return {};
  std::string description = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  // curl has no error to describe when it succeeded without a final head, for example after
  // interim answers only.
  if (code == CURLE_OK)
    description = "the server sent no final response";
  return fail(
      transfer_error(state.head_delivered ? failed_at::body : failed_at::request, description));
}

} // namespace meme::net
