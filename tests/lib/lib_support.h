#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "lib/command_call.h"
#include "lib/launcher.h"
#include "lib/scripted_dialogs.h"
#include "lib/task_runner.h"

namespace keyfold::testing {

// A command host for headless tests: scripted dialogs, a recording launcher and a task runner.
class TestHost {
 public:
  // Without a state: commands that take it answer the not-registered rejection.
  TestHost();
  explicit TestHost(std::shared_ptr<DatabaseState> state);
  ~TestHost();

  // Runs a command and waits for its reply (for a task command, until its task has answered).
  Json call(const std::string& name, Json arguments = Json::object());
  // The raw envelope text, as the page receives it.
  std::string call_text(const std::string& name, Json arguments = Json::object());

  CommandContext& context() { return context_; }
  ScriptedDialogs& dialogs() { return *dialogs_; }
  RecordingLauncher& launcher() { return *launcher_; }
  TaskRunner& tasks() { return tasks_; }

 private:
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  TaskRunner tasks_;
  CommandContext context_;
};

// The value of {"ok":true,"value":V}; fails the test for a rejection.
Json value_of(const Json& envelope);
// The message of {"ok":false,"error":"..."}; fails the test for a success.
std::string error_of(const Json& envelope);

}  // namespace keyfold::testing
