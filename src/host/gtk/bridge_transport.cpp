#include "host/gtk/bridge_transport.hpp"

#include "host/gtk/glib_support.hpp"

#include <string>

namespace meme::host {

namespace {

// A page call in flight. Created and answered on the main thread: JavaScriptCore objects must
// never be touched, not even released, on a worker.
class pending_call {
public:
  pending_call(WebKitScriptMessageReply *reply, JSCContext *context)
      : m_reply(webkit_script_message_reply_ref(reply)),
        m_context(JSC_CONTEXT(g_object_ref(context))) {}
  ~pending_call() {
    webkit_script_message_reply_unref(m_reply);
    g_object_unref(m_context);
  }
  pending_call(const pending_call &) = delete;
  pending_call &operator=(const pending_call &) = delete;

  void answer(const reply &r) {
    if (!r.ok) {
      webkit_script_message_reply_return_error_message(m_reply, r.body.c_str());
      return;
    }
    // A JS string that the page parses: building JS objects here is far slower and loses key order.
    g_ptr<JSCValue> text(jsc_value_new_string(m_context, r.body.c_str()));
    webkit_script_message_reply_return_value(m_reply, text.get());
  }

private:
  WebKitScriptMessageReply *m_reply;
  JSCContext *m_context;
};

std::string request_text(JSCValue *value) {
  char *text =
      jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string request = text != nullptr ? text : "";
  g_free(text);
  return request;
}

gboolean on_request(WebKitUserContentManager *, JSCValue *value, WebKitScriptMessageReply *reply,
                    gpointer data) {
  auto &commands = *static_cast<dispatcher *>(data);
  auto *call = new pending_call(reply, jsc_value_get_context(value));
  commands.dispatch_request(request_text(value), [call](meme::reply r) {
    run_on_main([call, r = std::move(r)] {
      call->answer(r);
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

void install_bridge_transport(WebKitUserContentManager *content, dispatcher &commands) {
  g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_request),
                   &commands);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
#if MEME_AUTOMATION
  g_signal_connect(content, "script-message-with-reply-received::echo", G_CALLBACK(on_echo),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "echo", nullptr);
#endif
}

} // namespace meme::host
