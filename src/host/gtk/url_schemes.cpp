#include "host/gtk/url_schemes.hpp"

#include "bridge/asset_path.hpp"
#include "bridge/stored_pages.hpp"
#include "host/gtk/app_identity.hpp"
#include "host/gtk/glib_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace meme::host {

namespace {

using header = std::pair<const char *, const char *>;

void respond(WebKitURISchemeRequest *request, guint status, std::string_view content_type,
             std::string body, std::initializer_list<header> headers = {}) {
  const auto size = static_cast<gint64>(body.size());
  auto *owned = new std::string(std::move(body));
  GBytes *bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string *>(p); },
      owned);
  g_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  g_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);

  const std::string type(content_type);
  SoupMessageHeaders *fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto &[name, value] : headers)
    soup_message_headers_append(fields, name, value);
  // The response's content type alone does not reach the page's fetch(): send the header too.
  soup_message_headers_replace(fields, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), fields);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Still percent-encoded, as the URL carried it.
std::string_view request_path(WebKitURISchemeRequest *request) {
  const char *path = webkit_uri_scheme_request_get_path(request);
  return path != nullptr ? path : "";
}

void serve_stored_page(WebKitURISchemeRequest *request, gpointer) {
  const auto *page = find_stored_page(stored_page_table(), request_path(request));
  if (page == nullptr) {
    respond(request, 404, "text/plain; charset=utf-8", "Not found");
    return;
  }
  auto body = decompress_page(*page);
  if (!body) {
    respond(request, 500, "text/plain; charset=utf-8", body.error());
    return;
  }
  respond(request, 200, page_content_type(page->path), std::move(body).value());
}

// nullopt when the file cannot be opened or read to its end.
std::optional<std::string> read_whole_file(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

constexpr std::initializer_list<header> asset_headers{
    {"Access-Control-Allow-Origin", page_origin},
};

// A GTask's data and result: the file to read, then its bytes if it could be read.
struct local_file_read {
  std::string path;
  std::optional<std::string> bytes;
};

void serve_local_file(WebKitURISchemeRequest *request, gpointer) {
  auto path = asset_file_path(request_path(request));
  if (!path) {
    respond(request, 403, "text/plain; charset=utf-8", "Forbidden", asset_headers);
    return;
  }
  // Large pictures are read on GLib's thread pool; the request is finished back on this thread.
  GTask *task = g_task_new(
      nullptr, nullptr,
      [](GObject *, GAsyncResult *result, gpointer data) {
        g_ptr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest *>(data));
        auto *read = static_cast<local_file_read *>(g_task_get_task_data(G_TASK(result)));
        if (read->bytes)
          respond(request.get(), 200, asset_content_type(read->path), std::move(*read->bytes),
                  asset_headers);
        else
          respond(request.get(), 404, "text/plain; charset=utf-8", "Not found", asset_headers);
      },
      g_object_ref(request));
  g_task_set_task_data(task, new local_file_read{std::move(*path), std::nullopt},
                       [](gpointer p) { delete static_cast<local_file_read *>(p); });
  g_task_run_in_thread(task, [](GTask *task, gpointer, gpointer data, GCancellable *) {
    auto *read = static_cast<local_file_read *>(data);
    read->bytes = read_whole_file(read->path);
    g_task_return_boolean(task, TRUE);
  });
  g_object_unref(task);
}

} // namespace

void register_url_schemes(WebKitWebContext *context) {
  webkit_web_context_register_uri_scheme(context, "app", serve_stored_page, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "asset", serve_local_file, nullptr, nullptr);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  for (const char *scheme : {"app", "asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

} // namespace meme::host
