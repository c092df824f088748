// keyfold-shell-test: the production shell library with a test page and a test host, for the
// desktop tests under Xvfb. Never installed; the production program has none of this.
//
//   keyfold-shell-test <first|second> <webview data folder>
//
// The page reports through the test commands below; each report is printed to standard output
// as one line "REPORT <name> <JSON value>". Every other command goes to the real dispatcher.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "common/json.h"
#include "lib/app_context.h"
#include "lib/bridge_message.h"
#include "lib/command_reply.h"
#include "lib/configuration_thread.h"
#include "lib/embedded_assets.h"
#include "lib/launcher.h"
#include "lib/shell_loader.h"
#include "lib/task_runner.h"

namespace keyfold {
namespace {

class TestShellHost final : public ShellHost {
 public:
  explicit TestShellHost(const AppContext& app) : app_(app) {}

  Status setup(Services services) override {
    services_ = std::move(services);
    context_.dialogs = services_.dialogs;
    context_.launcher = std::make_shared<RecordingLauncher>();
    context_.tasks = &tasks_;
    print("SETUP", "true");
    return success();
  }

  void handle_message(std::string message_json, std::function<void(std::string)> reply) override {
    Result<Json> message = parse_json(message_json);
    const std::string name = message.ok() && message->is_object() ? message->value("cmd", "") : "";
    if (name.rfind("test_", 0) != 0) return handle_bridge_message(context_, message_json, std::move(reply));
    const Json arguments = message->value("args", Json::object());
    if (name == "test_echo") return reply(encode_success(reply_json(write_json(arguments.value("value", Json())))));
    if (name == "test_fail") return reply(encode_failure(arguments.value("message", "")));
    if (name == "test_report") {
      print("REPORT " + arguments.value("name", "?"), write_json(arguments.value("value", Json())));
      return reply(encode_success(reply_null()));
    }
    if (name == "test_close") {
      reply(encode_success(reply_null()));
      services_.close_window();
      return;
    }
    if (name == "test_hold_folder_dialog") {
      auto dialogs = services_.dialogs;
      auto status = tasks_.start([this, dialogs, reply] {
        print("DIALOG", "\"opening\"");
        auto folder = dialogs->choose_folder({});
        print("DIALOG", folder ? "\"chosen\"" : "\"cancelled\"");
        reply(encode_success(reply_null()));
      });
      if (!status) reply(encode_failure(status.error()));
      return;
    }
    reply(encode_failure("Unknown test command " + name));
  }

  std::optional<ServedAsset> serve(std::string_view path) override { return serve_app_asset(app_, path); }

 private:
  void print(const std::string& what, const std::string& value) {
    std::lock_guard lock(mutex_);
    std::printf("%s %s\n", what.c_str(), value.c_str());
    std::fflush(stdout);
  }

  const AppContext& app_;
  Services services_;
  TaskRunner tasks_;
  CommandContext context_;
  std::mutex mutex_;
};

}  // namespace
}  // namespace keyfold

int main(int argc, char** argv) {
  using namespace keyfold;
  if (argc != 3) {
    std::fprintf(stderr, "usage: keyfold-shell-test <first|second> <webview data folder>\n");
    return 2;
  }
  Result<AppContext> app = build_on_configuration_thread([] { return build_app_context(registered_embedded_assets()); });
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 101;
  }
  app->shell.start_uri += std::string("?phase=") + argv[1];
  app->shell.website_data_folder = argv[2];
  Result<RunShellFunction> run_shell = load_shell();
  if (!run_shell) {
    std::fprintf(stderr, "Unable to start the Keyfold window: %s\n", run_shell.error().c_str());
    return 101;
  }
  auto* host = new TestShellHost(app.value());
  const int code = run_shell.value()(app->shell, *host);
  std::fflush(stdout);
  ::_exit(code);
}
