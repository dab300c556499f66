#include "host/gtk/message_boxes.hpp"

#include "host/gtk/app_identity.hpp"
#include "host/gtk/glib_support.hpp"
#include "host/gtk/pending_reply.hpp"

#include <string>

namespace meme::host {

namespace {

constexpr const char *replacement_script = R"js(
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.alert || !handlers.confirm) return;
  const text = (message) => (message === undefined ? '' : String(message));
  window.alert = function alert(message) {
    handlers.alert.postMessage(text(message));
  };
  window.confirm = function confirm(message) {
    return handlers.confirm.postMessage(text(message));
  };
})();
)js";

std::string message_text(JSCValue *value) {
  char *text = jsc_value_to_string(value);
  std::string message = text != nullptr ? text : "";
  g_free(text);
  return message;
}

GtkWidget *new_message_box(GtkWindow *owner, const std::string &message) {
  GtkWidget *box = gtk_message_dialog_new(owner, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), product_name);
  gtk_window_set_modal(GTK_WINDOW(box), FALSE);
  return box;
}

void on_alert(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer owner) {
  GtkWidget *box = new_message_box(GTK_WINDOW(owner),
                                   message_text(webkit_javascript_result_get_js_value(result)));
  gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
}

void on_confirm_response(GtkDialog *box, gint response, gpointer call) {
  // Escape and the close button answer DELETE_EVENT: not confirmed.
  auto &pending = *static_cast<pending_reply *>(call);
  pending.resolve(jsc_value_new_boolean(pending.context(), response == GTK_RESPONSE_OK));
  gtk_widget_destroy(GTK_WIDGET(box));
}

gboolean on_confirm(WebKitUserContentManager *, JSCValue *value, WebKitScriptMessageReply *reply,
                    gpointer owner) {
  GtkWidget *box = new_message_box(GTK_WINDOW(owner), message_text(value));
  gtk_dialog_add_buttons(GTK_DIALOG(box), "取消", GTK_RESPONSE_CANCEL, "确定", GTK_RESPONSE_OK,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  auto *call = new pending_reply(reply, jsc_value_get_context(value));
  // Owned by the box, so a box destroyed with the main window releases the call too.
  g_object_set_data_full(G_OBJECT(box), "pending-confirm", call,
                         [](gpointer p) { delete static_cast<pending_reply *>(p); });
  g_signal_connect(box, "response", G_CALLBACK(on_confirm_response), call);
  gtk_widget_show(box);
  return TRUE;
}

} // namespace

void install_message_boxes(WebKitUserContentManager *content, GtkWindow *owner) {
  g_signal_connect(content, "script-message-received::alert", G_CALLBACK(on_alert), owner);
  webkit_user_content_manager_register_script_message_handler(content, "alert");
  g_signal_connect(content, "script-message-with-reply-received::confirm", G_CALLBACK(on_confirm),
                   owner);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "confirm",
                                                                         nullptr);

  WebKitUserScript *script =
      webkit_user_script_new(replacement_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

} // namespace meme::host
