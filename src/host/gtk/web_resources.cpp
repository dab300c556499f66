#include "host/gtk/web_resources.hpp"

#include "bridge/worker_pool.hpp"
#include "host/gtk/app_identity.hpp"
#include "host/gtk/glib_support.hpp"
#include "web/asset_path.hpp"
#include "web/web_answer.hpp"

#include <gio/gunixinputstream.h>
#include <malloc.h>

#include <algorithm>
#include <string>
#include <utility>

namespace meme::host {

namespace {

// The answer as WebKit's response: its body from memory, or streamed from its open file so
// nothing of the file is held in memory at once.
void respond(WebKitURISchemeRequest *request, web_answer answer) {
  g_ptr<GInputStream> stream;
  gint64 size = 0;
  if (answer.file.is_open()) {
    size = static_cast<gint64>(answer.file.size());
    stream.reset(g_unix_input_stream_new(static_cast<int>(answer.file.release()), TRUE));
  } else {
    size = static_cast<gint64>(answer.body.size());
    auto *owned = new std::string(std::move(answer.body));
    GBytes *bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string *>(p); },
        owned);
    stream.reset(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
  }
  g_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders *fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto &[name, value] : answer_headers(answer, page_origin))
    soup_message_headers_replace(fields, std::string(name).c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), fields);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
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
  respond(request, stored_page_answer(stored_page_table(), request_path(request)));
} catch (...) {
  finish_failed(request);
}

// Kept for the process's life: a reader still making at exit is not waited for.
worker_pool &grid_readers() {
  static auto *readers = new worker_pool(std::max<std::size_t>(4, thumbnail_makings().capacity()));
  return *readers;
}

// A GTask's data: what the URL asks for, then its answer.
struct local_file_read {
  asset_request asked;
  web_answer answer;
};

void fill_in_answer(local_file_read &read) {
  try {
    read.answer = asset_answer(read.asked);
  } catch (...) {
    read.answer = failed_answer(true);
  }
}

void serve_local_file(WebKitURISchemeRequest *request, gpointer) try {
  const char *uri = webkit_uri_scheme_request_get_uri(request);
  auto asked = read_asset_request(request_path(request), uri != nullptr ? uri : "");
  if (!asked) {
    respond(request, refused_asset_answer());
    return;
  }
  const bool grid = asked->grid;
  // Files are opened and thumbnails made on other threads (a slow share or a decode must not
  // stall the window); the request is finished back on this thread.
  GTask *task = g_task_new(
      nullptr, nullptr,
      [](GObject *, GAsyncResult *result, gpointer data) {
        g_ptr<WebKitURISchemeRequest> request(static_cast<WebKitURISchemeRequest *>(data));
        auto *read = static_cast<local_file_read *>(g_task_get_task_data(G_TASK(result)));
        try {
          respond(request.get(), std::move(read->answer));
        } catch (...) {
          finish_failed(request.get());
        }
      },
      g_object_ref(request));
  g_task_set_task_data(task, new local_file_read{std::move(*asked), {}},
                       [](gpointer p) { delete static_cast<local_file_read *>(p); });
  if (!grid) {
    g_task_run_in_thread(task, [](GTask *task, gpointer, gpointer data, GCancellable *) {
      fill_in_answer(*static_cast<local_file_read *>(data));
      g_task_return_boolean(task, TRUE);
    });
    g_object_unref(task);
    return;
  }
  // Grid pictures have readers of their own: a making that waits for its turn must not hold a
  // thread of GLib's pool, which the rest of GIO shares. The task's reference goes with the job.
  grid_readers().submit([task] {
    auto *read = static_cast<local_file_read *>(g_task_get_task_data(task));
    fill_in_answer(*read);
    // The photo's bytes and decoding buffers were freed into this thread's malloc arena,
    // which keeps them: a page of photos would leave tens of MB behind.
    if (read->answer.made_thumbnail)
      malloc_trim(0);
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
