/*
 * Performs one blocking GET with WinHTTP and streams the answer into a sink. One session serves
 * the whole call, while each hop of the redirect loop cracks its address, checks the scheme and
 * opens its own connection and request. A redirect with a Location is resolved against the address
 * that answered and starts the next hop; any other answer is final, whatever its status, and goes
 * to the sink as a head followed by chunks. Failures are marked as request up to the head, body
 * while reading, and sink when the sink refuses.
 */
#include "net/http_get.hpp"
#include "net/http_headers.hpp"

#include "core/win32/utf16.hpp"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace meme::net {

namespace {

constexpr int max_redirects = 10;
constexpr DWORD chunk_size = 256 * 1024;

// WinHTTP handles are closed with WinHttpCloseHandle, not CloseHandle. The unique_ptr holds void
// because HINTERNET is a void pointer.
struct internet_close {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using internet_ptr = std::unique_ptr<void, internet_close>;

// WinHTTP's own codes have no system message on every Windows; these say what happened.
std::string describe(DWORD code) {
  std::string what;
  switch (code) {
  case ERROR_WINHTTP_TIMEOUT:
  case WSAETIMEDOUT: // what Wine reports instead
    what = "the server did not answer in time";
    break;
  case ERROR_WINHTTP_CANNOT_CONNECT:
    what = "could not connect to the server";
    break;
  case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    what = "the server's name could not be resolved";
    break;
  case ERROR_WINHTTP_CONNECTION_ERROR:
    what = "the connection to the server was closed";
    break;
  case ERROR_WINHTTP_INVALID_URL:
  case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    what = "the address is not a valid URL";
    break;
  case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    what = "the server's answer is not valid HTTP";
    break;
  case ERROR_WINHTTP_SECURE_FAILURE:
  case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
  case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
  case ERROR_WINHTTP_SECURE_INVALID_CA:
  case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
  case ERROR_WINHTTP_SECURE_INVALID_CERT:
  case ERROR_WINHTTP_SECURE_CERT_REVOKED:
  case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
  case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    what = "the secure connection to the server failed";
    break;
  default:
    what = "the HTTP client failed";
    break;
  }
  // The number is always added, so codes that share a text, or fall under the default, can still
  // be told apart.
  return what + " (WinHTTP error " + std::to_string(code) + ")";
}

// Reads the thread's last error, so it has to be called straight after the call that failed. In a
// return statement it runs before the handles are closed, which could overwrite that error.
failure last_error_at(failed_at where) {
  return fail(transfer_error(where, describe(::GetLastError())));
}

// Reads one header as text in two steps, first asking for the size and then for the value. A
// header the response does not have gives nullopt.
std::optional<std::wstring> header(HINTERNET request, DWORD query) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
  // Without a buffer the call is meant to fail; this one error means that the header exists and
  // that size now holds the bytes needed.
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return std::nullopt;
  // Sizes are in bytes, while the string counts wchar_t of two bytes; the extra character leaves
  // room for the terminator.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  // After success the size leaves out the terminator, so a value of "120" comes back as 6 bytes
  // and is cut to 3 characters.
  value.resize(size / sizeof(wchar_t));
  return value;
}

// The parts of an address WinHTTP asks for separately.
struct address {
  bool https = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query
  std::string origin; // scheme, host and port as written
};

// Splits an address into the parts WinHTTP needs. Gives nullopt for text that does not parse, has
// no host or uses a scheme other than http and https.
std::optional<address> crack(const std::string &url) {
  const std::wstring wide = win32::widen(url);
  if (wide.empty())
    return std::nullopt;
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks for a pointer into the given text instead of a copy.
  // The parts therefore point into `wide`, which the offsets computed below rely on.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.dwHostNameLength == 0)
    return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return std::nullopt;
  address a;
  a.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
  a.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  a.port = parts.nPort;
  if (parts.dwUrlPathLength > 0)
    a.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (a.path.empty())
    a.path = L"/";
  if (parts.dwExtraInfoLength > 0)
    a.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  const auto path_at =
      parts.dwUrlPathLength > 0     ? static_cast<std::size_t>(parts.lpszUrlPath - wide.c_str())
      : parts.dwExtraInfoLength > 0 ? static_cast<std::size_t>(parts.lpszExtraInfo - wide.c_str())
                                    : wide.size();
  a.origin = win32::narrow(std::wstring_view(wide).substr(0, path_at));
  return a;
}

// Where a Location header points, taken relative to the address that answered.
std::string resolve(const address &base, const std::string &location) {
  const auto scheme_end = location.find("://");
  if (scheme_end != std::string::npos && location.find_first_of("/?#") > scheme_end)
    return location;
  // Keeps the scheme of the answering address and takes the host from the location.
  if (location.starts_with("//"))
    return std::string(base.https ? "https:" : "http:") + location;
  if (location.starts_with("/"))
    return base.origin + location;
  std::string path = win32::narrow(base.path);
  // The query goes first, since it may contain slashes. From "/a/b.json?x=/y" this leaves
  // "/a/b.json", whose folder "/a/" then takes the location "c.json" to give "/a/c.json".
  path = path.substr(0, path.find_first_of('?'));
  return base.origin + path.substr(0, path.rfind('/') + 1) + location;
}

// Other 3xx answers, such as 304, are not followed and reach the sink as final heads.
bool is_redirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

response_head read_head(HINTERNET request, DWORD status) {
  response_head head;
  head.status = static_cast<int>(status);
  if (auto length = header(request, WINHTTP_QUERY_CONTENT_LENGTH))
    head.content_length = number_at_start(win32::narrow(*length));
  if (auto range = header(request, WINHTTP_QUERY_CONTENT_RANGE))
    read_content_range(win32::narrow(*range), head);
  return head;
}

bool is_chunked(HINTERNET request) {
  auto coding = header(request, WINHTTP_QUERY_TRANSFER_ENCODING);
  return coding && starts_with_nocase(win32::narrow(*coding), "chunked");
}

} // namespace

result<void> http_get(const get_request &request, response_sink &sink) {
  // The user's proxy settings where the system offers them (Windows 8.1 on), else WinHTTP's own.
  internet_ptr session(::WinHttpOpen(L"nuonuo-meme", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  // The automatic proxy type is refused by systems that do not know it, so a failed open is tried
  // again with the older type before giving up.
  if (!session)
    session.reset(::WinHttpOpen(L"nuonuo-meme", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session)
    return last_error_at(failed_at::request);
  // The connect limit is used for resolving the name and for connecting, the stall limit for
  // sending and receiving.
  const int connect_ms = static_cast<int>(request.limits.connect.count());
  const int stall_ms = static_cast<int>(request.limits.stall.count());
  // The receive limit applies to each wait for bytes, so it ends a stalled transfer, not a slow
  // one.
  ::WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, stall_ms, stall_ms);
  // WinHTTP limits the wait for the response head separately, so the stall limit is set for that
  // as well.
  DWORD head_ms = static_cast<DWORD>(stall_ms);
  ::WinHttpSetOption(session.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_ms,
                     sizeof head_ms);

  // Sent again on every hop, so the server that finally answers also sees the range. 500 gives
  // "Range: bytes=500-".
  const std::wstring range_header =
      request.range_from ? L"Range: bytes=" + std::to_wstring(*request.range_from) + L"-"
                         : std::wstring();
  std::string url = request.url;
  for (int hop = 0;; ++hop) {
    auto target = crack(url);
    if (!target)
      return fail(
          transfer_error(failed_at::request, "the address is not a valid http or https URL"));
    // Checked on each hop, so a redirect from https to http is refused before a connection is
    // opened.
    if (!target->https && !request.allow_http)
      return fail(transfer_error(failed_at::request, "only https addresses are allowed: " + url));

    // Both handles belong to one hop. They are released when the loop continues, the request
    // before the connection it was opened on.
    internet_ptr connection(::WinHttpConnect(session.get(), target->host.c_str(), target->port, 0));
    if (!connection)
      return last_error_at(failed_at::request);
    internet_ptr req(::WinHttpOpenRequest(connection.get(), L"GET", target->path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          target->https ? WINHTTP_FLAG_SECURE : 0));
    if (!req)
      return last_error_at(failed_at::request);
    // Redirects are followed here, so each hop's scheme is checked before anything is sent.
    DWORD features = WINHTTP_DISABLE_REDIRECTS;
    ::WinHttpSetOption(req.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);

    const bool sent = ::WinHttpSendRequest(
        req.get(), range_header.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : range_header.c_str(),
        static_cast<DWORD>(range_header.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
    if (!sent || !::WinHttpReceiveResponse(req.get(), nullptr))
      return last_error_at(failed_at::request);

    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag makes WinHTTP write the status as a DWORD instead of text.
    if (!::WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                               WINHTTP_NO_HEADER_INDEX))
      return last_error_at(failed_at::request);

    if (is_redirect(status)) {
      auto location = header(req.get(), WINHTTP_QUERY_LOCATION);
      if (location && !location->empty()) {
        // hop counts the redirects already followed: ten are allowed, and an eleventh, met when
        // hop is 10, fails.
        if (hop == max_redirects)
          return fail(transfer_error(failed_at::request, "the server redirected more than " +
                                                             std::to_string(max_redirects) +
                                                             " times"));
        // Must happen while `target` is still the address that answered; the next round cracks the
        // new one.
        url = resolve(*target, win32::narrow(*location));
        continue;
      }
    }

    const response_head head = read_head(req.get(), status);
    if (auto accepted = sink.on_head(head); !accepted)
      return fail(transfer_error(failed_at::sink, accepted.error().message));

    std::vector<char> buffer(chunk_size);
    std::uint64_t received = 0;
    for (;;) {
      // Waits for the next bytes only: a read of a whole buffer could wait for bytes that have
      // not been sent yet while those that came are kept back.
      DWORD available = 0;
      if (!::WinHttpQueryDataAvailable(req.get(), &available))
        return last_error_at(failed_at::body);
      if (available == 0)
        break;
      DWORD read = 0;
      // More may be available than the buffer holds. The rest stays with WinHTTP and is reported
      // by the next query.
      if (!::WinHttpReadData(req.get(), buffer.data(), std::min(available, chunk_size), &read))
        return last_error_at(failed_at::body);
      if (read == 0)
        break;
      // Counted in 64 bits, so bodies beyond 4 GiB still compare correctly with the announced
      // length.
      received += read;
      if (auto written = sink.on_chunk({buffer.data(), read}); !written)
        return fail(transfer_error(failed_at::sink, written.error().message));
    }
    // A connection closed early can look like the end of the body: the length tells them apart.
    if (head.content_length && !is_chunked(req.get()) && received < *head.content_length)
      return fail(transfer_error(failed_at::body,
                                 "the connection closed after " + std::to_string(received) +
                                     " of " + std::to_string(*head.content_length) + " bytes"));
    return {};
  }
}

} // namespace meme::net
