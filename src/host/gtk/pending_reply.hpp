#pragma once

#include "host/gtk/glib_support.hpp"

#include <webkit2/webkit2.h>

namespace meme::host {

// A page's script message waiting for its answer, with the context to build the answer in.
// Main thread only: JavaScriptCore objects must never be touched, not even released, on a worker.
class pending_reply {
public:
  pending_reply(WebKitScriptMessageReply *reply, JSCContext *context)
      : m_reply(webkit_script_message_reply_ref(reply)),
        m_context(JSC_CONTEXT(g_object_ref(context))) {}
  ~pending_reply() {
    webkit_script_message_reply_unref(m_reply);
    g_object_unref(m_context);
  }
  pending_reply(const pending_reply &) = delete;
  pending_reply &operator=(const pending_reply &) = delete;

  // Takes ownership of `value`, a new value built in context().
  void resolve(JSCValue *value) {
    g_ptr<JSCValue> owned(value);
    webkit_script_message_reply_return_value(m_reply, owned.get());
  }
  void reject(const char *error_text) {
    webkit_script_message_reply_return_error_message(m_reply, error_text);
  }
  [[nodiscard]] JSCContext *context() const { return m_context; }

private:
  WebKitScriptMessageReply *m_reply;
  JSCContext *m_context;
};

} // namespace meme::host
