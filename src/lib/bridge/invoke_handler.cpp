#include "lib/bridge/invoke_handler.h"

#include <exception>
#include <memory>
#include <utility>

#include "common/facility_texts.h"
#include "lib/bridge/command_table.h"
#include "lib/bridge/task_runner.h"

namespace keyfold {
namespace {

// One argument by its kind. Bytes the message reader took out go straight to a byte-array
// argument (moved: a row reads each key once); any other kind reads them as the JSON array they
// were sent as.
Result<ArgumentValue> read_one(BridgeArguments& arguments, const ArgumentSpec& spec, const Json& found) {
  std::optional<std::vector<std::uint8_t>> bytes = arguments.take_bytes(spec.key);
  if (!bytes) return read_argument(spec.kind, found);
  if (spec.kind == ArgumentKind::byte_array) return ArgumentValue{std::move(*bytes)};
  return read_argument(spec.kind, bytes_as_json(*bytes));
}

std::string run_row(const CommandContext& context, const CommandDefinition& row, BridgeArguments& arguments) {
  if (row.takes_state && !context.database) {
    return encode_failure(facility_texts::command_state_not_registered(row.name, "database"));
  }
  CommandArguments read;
  for (const ArgumentSpec& spec : row.arguments) {
    const Json* found = arguments.find(spec.key);
    if (found == nullptr) {
      return encode_failure(facility_texts::command_argument_missing(row.name, spec.key));
    }
    Result<ArgumentValue> value = read_one(arguments, spec, *found);
    if (!value) return encode_failure(facility_texts::command_argument_invalid(row.name, spec.key, value.error()));
    read.add(spec.key, std::move(value).value());
  }
  Result<ReplyValue> result = [&] {
    CommandCall call(row.name, context, std::move(read));
    return row.body(call);
  }();
  // The body has returned, so any lock it took is released before the reply is encoded.
  if (!result) return encode_failure(result.error());
  return encode_success(result.value());
}

// Hands the envelope over; a host's callback does not throw, and should one do so anyway there
// is no one left to answer.
void deliver(const ReplyCallback& reply, ReplyEnvelope envelope) noexcept {
  try {
    reply(std::move(envelope));
  } catch (...) {
  }
}

// Delivers the envelope that `build` makes or, when building it throws, the prepared reply. So
// a failure that escapes a body (out of memory, a broken invariant) ends only its command; it
// never crosses into the host's event loop or ends a task's thread. A lock held meanwhile has
// rolled back what the body had begun by then.
template <class Build>
void answer(const ReplyCallback& reply, Build&& build) noexcept {
  ReplyEnvelope envelope;
  try {
    envelope = build();
  } catch (...) {
    envelope = prepared_failure_envelope();
  }
  deliver(reply, std::move(envelope));
}

void answer_row(const CommandContext& context, const CommandDefinition& row, BridgeArguments& arguments,
                const ReplyCallback& reply) noexcept {
  answer(reply, [&] { return run_row(context, row, arguments); });
}

}  // namespace

std::string run_command(const CommandContext& context, std::string_view name, const Json& arguments) {
  const CommandDefinition* row = find_command(name);
  if (row == nullptr) return encode_failure(facility_texts::command_not_found(name));
  BridgeArguments read{arguments, {}};
  std::string envelope;
  answer_row(context, *row, read, [&](ReplyEnvelope reply) { envelope = std::move(reply).into_string(); });
  return envelope;
}

bool invoke_handler(const CommandContext& context, std::string_view name, Json arguments, ReplyCallback reply) {
  return invoke_handler(context, name, BridgeArguments{std::move(arguments), {}}, std::move(reply));
}

bool invoke_handler(const CommandContext& context, std::string_view name, BridgeArguments arguments,
                    ReplyCallback reply) {
  const CommandDefinition* row = find_command(name);
  if (row == nullptr) return false;
  invoke_definition(context, *row, std::move(arguments), std::move(reply));
  return true;
}

void invoke_definition(const CommandContext& context, const CommandDefinition& row, Json arguments,
                       ReplyCallback reply) {
  invoke_definition(context, row, BridgeArguments{std::move(arguments), {}}, std::move(reply));
}

void invoke_definition(const CommandContext& context, const CommandDefinition& row, BridgeArguments arguments,
                       ReplyCallback reply) {
  // Without a task runner (a host that has none) a task command runs on the calling thread.
  if (row.runs == CommandRuns::main_thread || context.tasks == nullptr) {
    answer_row(context, row, arguments, reply);
    return;
  }
  // The task owns the whole request; nobody awaits it, its reply is its only trace. Each step
  // that hands the request over may run out of memory; until the task has started, the reply
  // is still answered here.
  std::shared_ptr<ReplyCallback> shared_reply;
  try {
    shared_reply = std::make_shared<ReplyCallback>(std::move(reply));
  } catch (...) {
    deliver(reply, prepared_failure_envelope());
    return;
  }
  try {
    const CommandDefinition* task_row = &row;
    const Status started = context.tasks->start([context, task_row, arguments = std::move(arguments),
                                                 shared_reply]() mutable noexcept {
      answer_row(context, *task_row, arguments, *shared_reply);
    });
    // The thread could not be started: the operating system's reason.
    if (!started) {
      answer(*shared_reply,
             [&] { return encode_failure(facility_texts::command_task_not_started(row.name, started.error())); });
    }
  } catch (...) {
    deliver(*shared_reply, prepared_failure_envelope());
  }
}

}  // namespace keyfold
