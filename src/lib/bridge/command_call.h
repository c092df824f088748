#pragma once

#include <memory>
#include <string_view>

#include "common/clock.h"
#include "common/folders.h"
#include "lib/bridge/command_arguments.h"
#include "lib/host/dialogs.h"
#include "lib/host/launcher.h"

namespace keyfold {

class DatabaseState;
class TaskRunner;

// What the host (the desktop shell, the headless bridge, a test) gives every command, never
// taken from the request: the shared state once the setup step registered it, the dialogs,
// the launcher, the clock, the environment that the program's folders are resolved from, and
// the runner of task commands.
struct CommandContext {
  std::shared_ptr<DatabaseState> database;  // empty until registered
  std::shared_ptr<Dialogs> dialogs;
  std::shared_ptr<Launcher> launcher;
  const Clock* clock = &system_clock();
  EnvironmentLookup environment = process_environment();
  TaskRunner* tasks = nullptr;
};

// One call of a command body: its context and its checked arguments.
class CommandCall {
 public:
  CommandCall(std::string_view command, const CommandContext& context, CommandArguments arguments)
      : command_(command), context_(context), arguments_(std::move(arguments)) {}

  std::string_view command() const { return command_; }
  // Only for commands whose row takes the state; the dispatcher has checked it is registered.
  DatabaseState& database() const { return *context_.database; }
  // The database state when registered (for commands that work without it too), else null.
  DatabaseState* registered_database() const { return context_.database.get(); }
  Dialogs& dialogs() const { return *context_.dialogs; }
  Launcher& launcher() const { return *context_.launcher; }
  const Clock& clock() const { return *context_.clock; }
  const EnvironmentLookup& environment() const { return context_.environment; }
  const CommandArguments& arguments() const { return arguments_; }

 private:
  std::string_view command_;
  const CommandContext& context_;
  CommandArguments arguments_;
};

}  // namespace keyfold
