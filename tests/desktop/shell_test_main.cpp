// keyfold-shell-test: the production shell library with a test page and a test host, for the
// desktop tests under Xvfb. Never installed; the production program has none of this.
//
//   keyfold-shell-test <phase> <test folder>
//
// The test folder holds the webview's data and, under "data", the database.
//
// The page reports through the test commands below; each report is printed to standard output
// as one line "REPORT <name> <JSON value>". Every other command goes to the real dispatcher.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "common/json.h"
#include "lib/host/app_context.h"
#include "lib/bridge/bridge_message.h"
#include "lib/bridge/command_reply.h"
#include "lib/host/configuration_thread.h"
#include "lib/host/embedded_assets.h"
#include "lib/host/launcher.h"
#include "lib/host/setup_app.h"
#include "lib/host/shell_loader.h"
#include "lib/bridge/task_runner.h"

namespace keyfold {
namespace {

class TestShellHost final : public ShellHost {
 public:
  TestShellHost(const AppContext& app, std::filesystem::path test_folder)
      : app_(app), test_folder_(test_folder), data_folder_(test_folder / "data") {}

  // Fills the command context the real dispatcher uses: the shell's dialogs, a recording launcher,
  // this host's task runner and the database from the production setup step. "SETUP true" is
  // printed only after setup_app has given a database.
  Status setup(Services services) override {
    services_ = std::move(services);
    context_.dialogs = services_.dialogs;
    context_.launcher = std::make_shared<RecordingLauncher>();
    context_.tasks = &tasks_;
    // The real setup step, with the data folder under the test's own folder.
    KF_ASSIGN(context_.database, setup_app([this] { return data_folder_; }));
    print("SETUP", "true");
    return success();
  }

  void handle_message(std::string message_json, ReplyCallback reply) override {
    Result<Json> message = parse_json(message_json);
    // A message that does not parse or is not an object gets an empty name, so it and every other
    // non-test command reach the real dispatcher as the raw text.
    const std::string name = message.ok() && message->is_object() ? message->value("cmd", "") : "";
    // rfind with position 0 only tests whether the name begins with "test_".
    if (name.rfind("test_", 0) != 0) return handle_bridge_message(context_, message_json, std::move(reply));
    const Json arguments = message->value("args", Json::object());
    // A missing "value" echoes back as JSON null.
    if (name == "test_echo") return reply(encode_success(reply_json(write_json(arguments.value("value", Json())))));
    if (name == "test_fail") return reply(encode_failure(arguments.value("message", "")));
    if (name == "test_report") {
      print("REPORT " + arguments.value("name", "?"), write_json(arguments.value("value", Json())));
      return reply(encode_success(reply_null()));
    }
    // The reply is sent before the window is closed, so the page gets its answer first.
    if (name == "test_close") {
      reply(encode_success(reply_null()));
      services_.close_window();
      return;
    }
    if (name == "test_folder") return reply(encode_success(reply_text(test_folder_.native())));
    if (name == "test_touch") {
      // Creates or truncates a file in the test folder (named "touched" unless "name" is given)
      // holding the text "old".
      std::ofstream((test_folder_ / arguments.value("name", "touched")).native()) << "old";
      return reply(encode_success(reply_null()));
    }
    if (name == "test_open_dialog") return open_dialog(arguments, std::move(reply));
    if (name == "test_answer_dialog") return reply(answer_dialog(arguments));
    // Prints "DIALOG opening" before the folder chooser and "chosen" or "cancelled" after it. The
    // test can then act on the open chooser through test_answer_dialog while this command's reply
    // waits for it to close.
    if (name == "test_hold_folder_dialog") {
      auto dialogs = services_.dialogs;
      auto status = tasks_.start([this, dialogs, reply] {
        print("DIALOG", "\"opening\"");
        auto folder = dialogs->choose_folder({});
        print("DIALOG", folder ? "\"chosen\"" : "\"cancelled\"");
        reply(encode_success(reply_null()));
      });
      // When the task cannot start, the failure is the reply and the lambda never runs.
      if (!status) reply(encode_failure(status.error()));
      return;
    }
    reply(encode_failure("Unknown test command " + name));
  }

  std::optional<ServedAsset> serve(std::string_view path) override { return serve_app_asset(app_, path); }

  // A task shows one real dialog; its reply is the answer (a path, null, true or false).
  void open_dialog(const Json& arguments, ReplyCallback reply) {
    // Any kind other than "save" or "folder", including a missing one, shows the confirm question.
    // A cancelled chooser leaves the answer as JSON null.
    const std::string kind = arguments.value("kind", "");
    auto dialogs = services_.dialogs;
    auto status = tasks_.start([kind, dialogs, reply] {
      Json answer;
      if (kind == "save") {
        auto path = dialogs->choose_save_path({"", "voucher-7.pdf", {"PDF", "pdf"}});
        if (path) answer = path->native();
      } else if (kind == "folder") {
        auto path = dialogs->choose_folder({});
        if (path) answer = path->native();
      } else {
        answer = dialogs->confirm({"Keyfold", "Replace ALL current data with this backup?"});
      }
      reply(encode_success(reply_json(write_json(answer))));
    });
    if (!status) reply(encode_failure(status.error()));
  }

  // Acts on the open dialog as a user would (on the main thread).
  std::string answer_dialog(const Json& arguments) {
    const std::string action = arguments.value("action", "");
    GtkWindow* dialog = nullptr;
    // The list from gtk_window_list_toplevels is freed after the loop. Only visible dialogs count:
    // the first one found is taken, and any later message dialog replaces it.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      if (!gtk_widget_get_visible(GTK_WIDGET(window)) || !GTK_IS_DIALOG(window)) continue;
      // The question about replacing a file stands above its chooser: prefer it.
      if (dialog == nullptr || GTK_IS_MESSAGE_DIALOG(window)) dialog = window;
    }
    g_list_free(windows);
    if (dialog == nullptr) return encode_failure("No dialog is open.");
    if (action == "look") {
      // Nothing done: which kind of dialog stands on top.
    } else if (action == "type") {
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
      gtk_file_chooser_set_current_folder(chooser, arguments.value("folder", "").c_str());
      gtk_file_chooser_set_current_name(chooser, arguments.value("name", "").c_str());
    } else if (action == "accept") {
      // The confirm box answers OK, while a file chooser and the replace question answer ACCEPT.
      // For example, accepting the restore question sends GTK_RESPONSE_OK.
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_IS_MESSAGE_DIALOG(dialog) && !is_replace_question(dialog)
                                                  ? GTK_RESPONSE_OK
                                                  : GTK_RESPONSE_ACCEPT);
    } else if (action == "browse") {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), arguments.value("folder", "").c_str());
    } else if (action == "cancel") {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    } else if (action == "escape") {
      // The response a window gets when it is closed rather than answered.
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    } else if (action == "hide") {
      // Hides the dialog without sending it any response.
      gtk_widget_hide(GTK_WIDGET(dialog));
    } else if (action == "icon") {
      GtkMessageType type = GTK_MESSAGE_OTHER;
      // A chooser keeps GTK_MESSAGE_OTHER and reports "other".
      if (GTK_IS_MESSAGE_DIALOG(dialog)) g_object_get(dialog, "message-type", &type, nullptr);
      return encode_success(reply_text(type == GTK_MESSAGE_INFO ? "information" : type == GTK_MESSAGE_QUESTION ? "question" : "other"));
    } else {
      return encode_failure("Unknown action " + action);
    }
    // Every action that acts on a dialog replies with the kind of dialog it acted on.
    return encode_success(reply_text(GTK_IS_MESSAGE_DIALOG(dialog) ? "message" : "chooser"));
  }

  // A message dialog with a transient parent is taken to be the replace question; the confirm box
  // has none.
  static bool is_replace_question(GtkWindow* dialog) {
    return gtk_window_get_transient_for(dialog) != nullptr;
  }

 private:
  // Task lambdas print from worker threads while commands print from the main thread. The lock
  // keeps each line whole, and the flush lets the test read it at once.
  void print(const std::string& what, const std::string& value) {
    std::lock_guard lock(mutex_);
    std::printf("%s %s\n", what.c_str(), value.c_str());
    std::fflush(stdout);
  }

  // A reference, so the AppContext built in main has to outlive this host.
  const AppContext& app_;
  std::filesystem::path test_folder_;
  std::filesystem::path data_folder_;
  Services services_;
  TaskRunner tasks_;
  // Holds a pointer to tasks_, set in setup.
  CommandContext context_;
  std::mutex mutex_;
};

}  // namespace
}  // namespace keyfold

int main(int argc, char** argv) {
  using namespace keyfold;
  // Anything other than exactly a phase and a test folder exits with 2.
  if (argc != 3) {
    std::fprintf(stderr, "usage: keyfold-shell-test <phase> <test folder>\n");
    return 2;
  }
  // A failure to build the app context exits with 101, the same code used when the shell cannot
  // load.
  Result<AppContext> app = build_on_configuration_thread([] { return build_app_context(registered_embedded_assets()); });
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 101;
  }
  // The page reads its phase from the start URI's query, and the webview keeps its data in the
  // test folder.
  app->shell.start_uri += std::string("?phase=") + argv[1];
  app->shell.website_data_folder = argv[2];
  Result<RunShellFunction> run_shell = load_shell();
  if (!run_shell) {
    std::fprintf(stderr, "Unable to start the Keyfold window: %s\n", run_shell.error().c_str());
    return 101;
  }
  // Never deleted: the host lives until the process ends.
  auto* host = new TestShellHost(app.value(), std::filesystem::path(argv[2]));
  const int code = run_shell.value()(app->shell, *host);
  // _exit runs no destructors and no stdio clean-up, so standard output is flushed first.
  std::fflush(stdout);
  ::_exit(code);
}
