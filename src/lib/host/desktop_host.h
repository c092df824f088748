#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/folders.h"
#include "lib/host/app_context.h"
#include "lib/bridge/command_call.h"
#include "lib/host/shell_interface.h"
#include "lib/bridge/task_runner.h"

namespace keyfold {

// The core's side of the desktop shell: the setup step, the bridge's messages and the page's
// assets.
class DesktopHost final : public ShellHost {
 public:
  DesktopHost(const AppContext& app, EnvironmentLookup environment);

  Status setup(Services services) override;
  void handle_message(std::string message_json, ReplyCallback reply) override;
  std::optional<ServedAsset> serve(std::string_view path) override;

  const CommandContext& context() const { return context_; }

 private:
  const AppContext& app_;
  TaskRunner tasks_;
  CommandContext context_;
};

}  // namespace keyfold
