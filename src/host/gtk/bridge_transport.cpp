#include "host/gtk/bridge_transport.hpp"

#include "host/gtk/glib_support.hpp"
#include "host/gtk/pending_reply.hpp"

#include <string>

namespace meme::host {

namespace {

// A result's JSON text as a script string that the page parses: building JS objects here is far
// slower and loses key order. An error rejects the page's promise with exactly its text.
void answer(pending_reply &call, const reply &r) {
  if (r.ok) {
    // From a length-delimited buffer: several times faster than from a C string for a large
    // ASCII text (measured with a 5.5 MB reply).
    g_autoptr(GBytes) text = g_bytes_new_static(r.body.data(), r.body.size());
    call.resolve(jsc_value_new_string_from_bytes(call.context(), text));
  } else
    call.reject(r.body.c_str());
}

std::string request_text(JSCValue *value) {
  char *text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string request = text != nullptr ? text : "";
  g_free(text);
  return request;
}

struct transport {
  dispatcher &commands;
  ui_queue &ui;
};

gboolean on_request(WebKitUserContentManager *, JSCValue *value, WebKitScriptMessageReply *reply,
                    gpointer data) {
  auto &[commands, ui] = *static_cast<transport *>(data);
  auto *call = new pending_reply(reply, jsc_value_get_context(value));
  commands.dispatch_request(request_text(value), [call, &ui](meme::reply r) {
    ui.run_on_main([call, r = std::move(r)] {
      answer(*call, r);
      delete call;
    });
  });
  return TRUE;
}

#if MEME_AUTOMATION
// Test build only: the bare transport, answered at once on the main thread, which the bridge
// benchmark measures the command path against.
gboolean on_echo(WebKitUserContentManager *, JSCValue *value, WebKitScriptMessageReply *reply,
                 gpointer) {
  g_ptr<JSCValue> text(
      jsc_value_new_string(jsc_value_get_context(value), request_text(value).c_str()));
  webkit_script_message_reply_return_value(reply, text.get());
  return TRUE;
}
#endif

} // namespace

void install_bridge_transport(WebKitUserContentManager *content, dispatcher &commands,
                              ui_queue &ui) {
  g_signal_connect_data(
      content, "script-message-with-reply-received::ipc", G_CALLBACK(on_request),
      new transport{commands, ui},
      [](gpointer data, GClosure *) { delete static_cast<transport *>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
#if MEME_AUTOMATION
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_echo),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
#endif
}

} // namespace meme::host
