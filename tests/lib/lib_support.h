#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/sqlite.h"
#include "lib/bridge/bridge_arguments.h"
#include "lib/bridge/command_call.h"
#include "lib/host/database_state.h"
#include "lib/host/launcher.h"
#include "lib/host/scripted_dialogs.h"
#include "lib/bridge/task_runner.h"
#include "support/database_unchanged.h"
#include "support/scratch_folder.h"

namespace keyfold {
struct CommandDefinition;
}

namespace keyfold::testing {

// A command host for headless tests: scripted dialogs, a recording launcher, a task runner, and
// an environment whose only variable is HOME, a scratch folder (so the program's folders lie
// there and nothing touches the real ones).
class TestHost {
 public:
  enum class Setup { none, database };
  // Without a state, commands that take it answer the not-registered rejection; with
  // Setup::database the setup step opens a new database file in the scratch home.
  explicit TestHost(Setup setup = Setup::none);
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
  const std::filesystem::path& home() const { return home_.path(); }
  DatabaseState& state() { return *context_.database; }
  // Another connection to the same file, for looking at it or for holding its write lock.
  Connection second_connection();
  // Every table and row of the file, through a second connection.
  std::string dump_database();
  // The file as it is now, looked at again through a fresh second connection on each check.
  DatabaseSnapshot snapshot();

 private:
  ScratchFolder home_;
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  TaskRunner tasks_;
  CommandContext context_;
};

// Dispatches one given row (a test's own) and waits for its envelope, as call_text does.
std::string dispatch(TestHost& host, const CommandDefinition& row, Json arguments);
// The same for arguments read by read_bridge_message.
std::string dispatch(TestHost& host, const CommandDefinition& row, BridgeArguments arguments);

// A connected state on a private in-memory database, named "/data/keyfold.sqlite".
std::shared_ptr<DatabaseState> memory_state();

// Stops a command half-way through a transaction that cannot be rolled back (an authorizer
// refuses every transaction statement), which leaves `state` poisoned.
void stop_a_command_beyond_rollback(DatabaseState& state);

// The value of {"ok":true,"value":V}; fails the test for a rejection.
Json value_of(const Json& envelope);
// The message of {"ok":false,"error":"..."}; fails the test for a success.
std::string error_of(const Json& envelope);

// Parses JSON text that the test itself wrote; a typo in it fails the test.
Json parse(std::string_view text);

// Bytes as the page sends them: an array of numbers from 0 to 255.
Json bytes_json(std::span<const std::uint8_t> bytes);
Json bytes_json(std::string_view bytes);

}  // namespace keyfold::testing
