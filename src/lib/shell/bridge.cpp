#include "lib/shell/bridge.h"

#include <string_view>
#include <utility>

#include "lib/shell/main_thread.h"

namespace keyfold::shell {
namespace {

struct BridgeState {
  WebKitWebView* view;
  std::string origin_prefix;
  ShellHost* host;
};

// Answers the page on the main thread; the reply and the script context are held until then.
// The envelope goes as its JSON text, one string, which the page parses itself: a reply of PDF
// bytes would otherwise cross into the page as a script value per byte.
void deliver(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& envelope) {
  JSCValue* value = jsc_value_new_string(context, envelope.c_str());
  if (value != nullptr) {
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, "The reply could not be read.");
  }
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<BridgeState*>(data);
  try {
    const char* page = webkit_web_view_get_uri(state->view);
    if (page == nullptr || !std::string_view(page).starts_with(state->origin_prefix)) {
      webkit_script_message_reply_return_error_message(reply, "The command bridge answers only Keyfold's own page.");
      return TRUE;
    }
    // The page sends its message as JSON text (a string); any other value is written as JSON.
    char* json = jsc_value_is_string(message) ? jsc_value_to_string(message) : jsc_value_to_json(message, 0);
    std::string text = json != nullptr ? json : "null";
    g_free(json);

    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    state->host->handle_message(std::move(text), [reply, context](std::string envelope) {
      run_on_main_thread([reply, context, envelope = std::move(envelope)] {
        try {
          deliver(reply, context, envelope);
        } catch (...) {
        }
      });
    });
  } catch (...) {
    // Nothing may cross into GLib; the page's call stays unanswered only if even this fails.
  }
  return TRUE;
}

}  // namespace

void register_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const ShellOptions& options,
                     ShellHost& host) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler_name, nullptr);
  auto* state = new BridgeState{view, options.app_origin_prefix, &host};
  const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_message), state,
                        [](gpointer data, GClosure*) { delete static_cast<BridgeState*>(data); }, GConnectFlags(0));
}

}  // namespace keyfold::shell
