#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "lib/bridge/bridge_arguments.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/reply_envelope.h"

namespace keyfold {

// The ReplyCallback (reply_envelope.h) receives one envelope, exactly once per handled request,
// and keeps it, if it needs to, by moving it: that asks for no memory. For a task command it is
// called on the task's thread: the host moves it to its main thread where it needs to. It must
// not throw; should it do so anyway, the exception is swallowed, as nobody is left to answer.

// The command bridge's one handler. Matches `name` byte for byte against the command table;
// an unknown name is not handled (false) and not answered: the host rejects it with
// command_not_found_message. A known command is always answered: a main-thread command before
// this returns, a task command later from its worker thread. The arguments are one JSON object
// (anything else counts as an object without keys); keys a command does not read are ignored,
// and a key "database" never reaches a body.
// Whatever runs out or throws, the command is answered: a command that stops with an exception
// answers one of the prepared failure envelopes (command_reply.h), handed over without memory.
bool invoke_handler(const CommandContext& context, std::string_view name, Json arguments, ReplyCallback reply);
// The same for arguments read by `read_bridge_message`, byte arrays already taken out.
bool invoke_handler(const CommandContext& context, std::string_view name, BridgeArguments arguments,
                    ReplyCallback reply);

struct CommandDefinition;

// invoke_handler for one given row (tests dispatch rows of their own through it). The row
// outlives the command: the table's rows and the tests' rows are static.
void invoke_definition(const CommandContext& context, const CommandDefinition& row, Json arguments,
                       ReplyCallback reply);
void invoke_definition(const CommandContext& context, const CommandDefinition& row, BridgeArguments arguments,
                       ReplyCallback reply);

// Runs one known command to its reply envelope on the calling thread: state check, arguments
// in order, body. An exception of the command becomes its failure envelope.
std::string run_command(const CommandContext& context, std::string_view name, const Json& arguments);

}  // namespace keyfold
