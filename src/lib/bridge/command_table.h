#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "lib/bridge/command_arguments.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"

namespace keyfold {

enum class CommandRuns { main_thread, task };

using CommandBody = Result<ReplyValue> (*)(const CommandCall& call);

// One row of the command table: the name the page calls, whether the body takes the shared
// DatabaseState, the arguments in the order they are read, where it runs, and the body.
struct CommandDefinition {
  std::string_view name;
  bool takes_state;
  std::vector<ArgumentSpec> arguments;
  CommandRuns runs;
  CommandBody body;
};

// Every command of the desktop program, in one table.
std::span<const CommandDefinition> command_table();

// The row whose name equals `name` byte for byte, or null.
const CommandDefinition* find_command(std::string_view name);

}  // namespace keyfold
