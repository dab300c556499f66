#include "host/gtk/web_resources.hpp"

#include "bridge/asset_path.hpp"
#include "bridge/stored_pages.hpp"
#include "bridge/worker_pool.hpp"
#include "core/app_data_dir.hpp"
#include "host/gtk/app_identity.hpp"
#include "host/gtk/glib_support.hpp"

#include <gio/gunixinputstream.h>
#include <malloc.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace meme::host {

namespace {

using header = std::pair<const char *, const char *>;

void respond_with_stream(WebKitURISchemeRequest *request, guint status,
                         std::string_view content_type, GInputStream *stream, gint64 size,
                         std::initializer_list<header> headers) {
  g_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, size));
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

void respond(WebKitURISchemeRequest *request, guint status, std::string_view content_type,
             std::string body, std::initializer_list<header> headers = {}) {
  const auto size = static_cast<gint64>(body.size());
  auto *owned = new std::string(std::move(body));
  GBytes *bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string *>(p); },
      owned);
  g_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  respond_with_stream(request, status, content_type, stream.get(), size, headers);
}

// The last resort when even an answer could not be built: the request fails, the window stays.
void finish_failed(WebKitURISchemeRequest *request) {
  GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "internal error");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Still percent-encoded, as the URL carried it.
std::string_view request_path(WebKitURISchemeRequest *request) {
  const char *path = webkit_uri_scheme_request_get_path(request);
  return path != nullptr ? path : "";
}

void serve_stored_page(WebKitURISchemeRequest *request, gpointer) try {
  const auto *page = find_stored_page(stored_page_table(), request_path(request));
  if (page == nullptr) {
    respond(request, 404, "text/plain; charset=utf-8", "Not found");
    return;
  }
  auto body = decompress_page(*page);
  if (!body) {
    respond(request, 500, "text/plain; charset=utf-8", body.error().message);
    return;
  }
  respond(request, 200, page_content_type(page->path), std::move(body).value());
} catch (...) {
  finish_failed(request);
}

constexpr std::initializer_list<header> asset_headers{
    {"Access-Control-Allow-Origin", page_origin},
};

const char *refusal_text(int status) {
  switch (status) {
  case 403:
    return "Forbidden";
  case 404:
    return "Not found";
  case 413:
    return "Too large";
  default:
    return "Internal error";
  }
}

// Serves the open file as a stream: nothing of it is held in memory at once.
void respond_with_file(WebKitURISchemeRequest *request, const std::string &path,
                       regular_file file) {
  const auto size = static_cast<gint64>(file.size());
  g_ptr<GInputStream> stream(g_unix_input_stream_new(static_cast<int>(file.release()), TRUE));
  respond_with_stream(request, 200, asset_content_type(path), stream.get(), size, asset_headers);
}

// Kept for the process's life: a reader still making at exit is not waited for.
worker_pool &grid_readers() {
  static auto *readers = new worker_pool(std::max<std::size_t>(4, thumbnail_makings().capacity()));
  return *readers;
}

// A GTask's data: the file to open and whether as the grid shows it, then the open file or the
// thumbnail, or why it was refused.
struct local_file_read {
  std::string path;
  bool grid = false;
  grid_picture opened;
};

void serve_local_file(WebKitURISchemeRequest *request, gpointer) try {
  const char *uri = webkit_uri_scheme_request_get_uri(request);
  const bool grid = asks_for_grid_picture(uri != nullptr ? uri : "");
  auto path = asset_file_path(request_path(request));
  if (!path) {
    respond(request, 403, "text/plain; charset=utf-8", "Forbidden", asset_headers);
    return;
  }
  // Files are opened and thumbnails made on other threads (a slow share or a decode must not
  // stall the window); the request is finished back on this thread.
  GTask *task = g_task_new(
      nullptr, nullptr,
      [](GObject *, GAsyncResult *result, gpointer data) {
        g_ptr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest *>(data));
        auto *read = static_cast<local_file_read *>(g_task_get_task_data(G_TASK(result)));
        try {
          asset_file &asset = read->opened.asset;
          if (!read->opened.thumbnail.empty())
            respond(request.get(), 200, "image/png", std::move(read->opened.thumbnail),
                    asset_headers);
          else if (asset.status == 200)
            respond_with_file(request.get(), read->path, std::move(asset.file));
          else
            respond(request.get(), static_cast<guint>(asset.status), "text/plain; charset=utf-8",
                    refusal_text(asset.status), asset_headers);
        } catch (...) {
          finish_failed(request.get());
        }
      },
      g_object_ref(request));
  g_task_set_task_data(task, new local_file_read{std::move(*path), grid, {}},
                       [](gpointer p) { delete static_cast<local_file_read *>(p); });
  if (!grid) {
    g_task_run_in_thread(task, [](GTask *task, gpointer, gpointer data, GCancellable *) {
      auto *read = static_cast<local_file_read *>(data);
      try {
        read->opened.asset = open_asset_file(read->path);
      } catch (...) {
        read->opened = {{500, {}, {}}, {}};
      }
      g_task_return_boolean(task, TRUE);
    });
    g_object_unref(task);
    return;
  }
  // Grid pictures have readers of their own: a making that waits for its turn must not hold a
  // thread of GLib's pool, which the rest of GIO shares. The task's reference goes with the job.
  grid_readers().submit([task] {
    auto *read = static_cast<local_file_read *>(g_task_get_task_data(task));
    try {
      auto dir = default_thumbnail_dir();
      read->opened =
          open_grid_picture(read->path, dir ? std::optional(std::move(dir).value()) : std::nullopt);
      // The photo's bytes and decoding buffers were freed into this thread's malloc arena,
      // which keeps them: a page of photos would leave tens of MB behind.
      if (read->opened.made)
        malloc_trim(0);
    } catch (...) {
      read->opened = {{500, {}, {}}, {}};
    }
    g_task_return_boolean(task, TRUE); // the callback runs on the window's thread
    g_object_unref(task);
  });
} catch (...) {
  finish_failed(request);
}

} // namespace

void install_web_resources(WebKitWebContext *context) {
  webkit_web_context_register_uri_scheme(context, "app", serve_stored_page, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "asset", serve_local_file, nullptr, nullptr);
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  for (const char *scheme : {"app", "asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

} // namespace meme::host
