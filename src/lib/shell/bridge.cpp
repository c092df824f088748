#include "lib/shell/bridge.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/escaped_exception.h"
#include "lib/bridge/reply_envelope.h"
#include "lib/shell/main_thread.h"

namespace keyfold::shell {
namespace {

struct BridgeState {
  WebKitWebView* view;
  std::string origin_prefix;
  ShellHost* host;
};

// One page call on its way to its answer. Allocated when the message arrives, so that the
// answer itself needs no memory of ours: the envelope is moved in, whichever kind it is.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ReplyEnvelope envelope;
};

// Answers the page on the main thread, then lets go of the reply and the script context. The
// envelope goes as its JSON text, one string, which the page parses itself: a reply of PDF
// bytes would otherwise cross into the page as a script value per byte.
gboolean deliver(gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  JSCValue* value = jsc_value_new_string(pending->context, pending->envelope.c_str());
  if (value != nullptr) {
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(pending->reply, "The reply could not be read.");
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
  return G_SOURCE_REMOVE;
}

// The dispatcher's reply callback: any thread, never throws. GLib's own allocations abort the
// process when memory runs out, as GLib does everywhere; ours are done by then.
void answer(PendingReply* pending, ReplyEnvelope envelope) noexcept {
  pending->envelope = std::move(envelope);
  if (on_main_thread()) {
    deliver(pending);
  } else {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver, pending, nullptr);
  }
}

struct GFreeText {
  void operator()(char* text) const { g_free(text); }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<BridgeState*>(data);
  const char* page = webkit_web_view_get_uri(state->view);
  if (page == nullptr || !std::string_view(page).starts_with(state->origin_prefix)) {
    webkit_script_message_reply_return_error_message(reply, "The command bridge answers only Keyfold's own page.");
    return TRUE;
  }
  std::string text;
  PendingReply* pending = nullptr;
  try {
    // The page sends its message as JSON text (a string); any other value is written as JSON.
    const std::unique_ptr<char, GFreeText> json(jsc_value_is_string(message) ? jsc_value_to_string(message)
                                                                             : jsc_value_to_json(message, 0));
    text = json != nullptr ? json.get() : "null";
    pending = new PendingReply{reply, nullptr, ReplyEnvelope()};
  } catch (...) {
    // Nothing may cross into GLib: out of memory before the command was handed over.
    webkit_script_message_reply_return_error_message(reply, out_of_memory_message.data());
    return TRUE;
  }
  webkit_script_message_reply_ref(reply);
  pending->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  // The callback holds one pointer, which std::function keeps without allocating. The host
  // answers every message it is handed; nothing it throws may cross into GLib.
  try {
    state->host->handle_message(std::move(text),
                                [pending](ReplyEnvelope envelope) { answer(pending, std::move(envelope)); });
  } catch (...) {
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
