/*
 * Implements the shell host by filling one command context, then passing bridge messages and asset
 * requests on to the shared handlers.
 */
#include "lib/host/desktop_host.h"

#include <exception>
#include <utility>

#include "lib/bridge/bridge_message.h"
#include "lib/host/setup_app.h"

namespace keyfold {

DesktopHost::DesktopHost(const AppContext& app, EnvironmentLookup environment) : app_(app) {
  context_.environment = std::move(environment);
  // The context points at this object's task runner, so the host must outlive every use of the
  // context.
  context_.tasks = &tasks_;
}

Status DesktopHost::setup(Services services) {
  context_.dialogs = std::move(services.dialogs);
  context_.launcher = std::move(services.launcher);
  // The dialogs and launcher are installed before the database is set up; a setup_app failure is
  // returned as setup's status.
  KF_ASSIGN(context_.database, setup_app([this] { return resolve_data_folder(context_.environment); }));
  return success();
}

void DesktopHost::handle_message(std::string message_json, ReplyCallback reply) {
  handle_bridge_message(context_, message_json, std::move(reply));
}

std::optional<ServedAsset> DesktopHost::serve(std::string_view path) { return serve_app_asset(app_, path); }

}  // namespace keyfold
