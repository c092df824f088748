/*
 * Shows the page's alert and confirm calls as GTK message boxes whose buttons follow the page's
 * lang attribute. A script in a separate world posts the lang value once the document has loaded
 * and again on every change. on_language stores it in the one PageLanguage that on_script_dialog
 * also reads. Each box keeps a reference to its WebKit request as object data. When the box is
 * destroyed, that data's destroy function closes the request, so the page is answered however the
 * box goes away.
 */
#include "lib/shell/script_dialogs.h"

#include <string>

namespace keyfold::shell {
namespace {

// The world and handler names must match those used at registration and inside the script text.
constexpr const char* language_world = "keyfold-shell";
constexpr const char* language_handler = "keyfoldPageLanguage";
// Runs in the shell's own script world: the page's globals and its security policy do not reach
// it, and the page cannot post to the handler.
constexpr const char* language_script = R"JS((() => {
  const report = () => window.webkit.messageHandlers.keyfoldPageLanguage.postMessage(document.documentElement.lang || '');
  new MutationObserver(report).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
  report();
})();)JS";
// The object-data key under which a box holds its request.
constexpr const char* request_key = "keyfold-script-dialog";

struct PageLanguage {
  GtkWindow* window;
  std::string language;
};

struct ButtonTexts {
  const char* ok;
  const char* cancel;
};

// Exact comparison: only "hr" gets Croatian labels, so "hr-HR" falls back to English. The
// underscores mark mnemonics.
ButtonTexts button_texts(const std::string& language) {
  if (language == "hr") return {"_U redu", "_Odustani"};
  return {"_OK", "_Cancel"};
}

void on_language(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* page = static_cast<PageLanguage*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // A value that is not a string, such as from a failed post, clears the language, which gives
  // English labels.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  page->language = text != nullptr ? text : "";
  g_free(text);
}

// Closing the box in any way answers the page; only OK confirms.
void on_response(GtkDialog* box, gint response, gpointer) {
  auto* request = static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(box), request_key));
  // For an alert nothing is set here; the destroy below answers it.
  if (request != nullptr && webkit_script_dialog_get_dialog_type(request) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // Any response but OK, including closing the box with its window button, leaves the confirm
    // unconfirmed.
    webkit_script_dialog_confirm_set_confirmed(request, response == GTK_RESPONSE_OK);
  }
  gtk_widget_destroy(GTK_WIDGET(box));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* request, gpointer data) {
  const auto* page = static_cast<const PageLanguage*>(data);
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  // FALSE hands prompt and before-unload dialogs back to WebKit's default handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool question = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWidget* box = gtk_message_dialog_new(page->window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                          webkit_script_dialog_get_message(request));
  gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(page->window));
  const ButtonTexts texts = button_texts(page->language);
  if (question) gtk_dialog_add_button(GTK_DIALOG(box), texts.cancel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), texts.ok, GTK_RESPONSE_OK);
  // Enter picks OK.
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // Answered when the box goes, whichever way it goes (a response, or the window closing).
  g_object_set_data_full(G_OBJECT(box), request_key, webkit_script_dialog_ref(request), [](gpointer held) {
    auto* answered = static_cast<WebKitScriptDialog*>(held);
    webkit_script_dialog_close(answered);
    webkit_script_dialog_unref(answered);
  });
  g_signal_connect(box, "response", G_CALLBACK(on_response), nullptr);
  gtk_window_present(GTK_WINDOW(box));
  return TRUE;
}

}  // namespace

void register_script_dialogs(WebKitUserContentManager* manager, WebKitWebView* view, GtkWindow* window) {
  // One instance is shared by the language handler and the dialog handler; the destroy notify of
  // the manager's signal connection deletes it.
  auto* page = new PageLanguage{window, ""};
  webkit_user_content_manager_register_script_message_handler_in_world(manager, language_handler, language_world);
  const std::string signal = std::string("script-message-received::") + language_handler;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_language), page,
                        [](gpointer data, GClosure*) { delete static_cast<PageLanguage*>(data); }, GConnectFlags(0));
  WebKitUserScript* script =
      webkit_user_script_new_for_world(language_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, language_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), page);
}

}  // namespace keyfold::shell
