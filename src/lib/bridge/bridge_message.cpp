#include "lib/bridge/bridge_message.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "common/facility_texts.h"
#include "common/json.h"
#include "lib/bridge/bridge_arguments.h"
#include "lib/bridge/command_reply.h"
#include "lib/bridge/invoke_handler.h"

namespace keyfold {

namespace {

// Hands the message to the dispatcher, which answers it from then on (none), or answers the
// bridge's own rejection.
std::optional<std::string> dispatch_message(const CommandContext& context, std::string_view message_json,
                                            const ReplyCallback& reply) {
  Result<BridgeMessage> parsed = read_bridge_message(message_json);
  if (!parsed) return encode_failure(parsed.error());
  const Json& message = parsed.value().message;
  auto command = message.is_object() ? message.find("cmd") : message.end();
  if (!message.is_object() || command == message.end() || !command->is_string()) {
    return encode_failure("A bridge message names its command under \"cmd\".");
  }
  const std::string name = command->get<std::string>();
  if (invoke_handler(context, name, std::move(parsed.value().arguments), reply)) return std::nullopt;
  return encode_failure(facility_texts::command_not_found(name));
}

}  // namespace

void handle_bridge_message(const CommandContext& context, std::string_view message_json,
                           ReplyCallback reply) noexcept {
  ReplyEnvelope rejection;
  try {
    std::optional<std::string> own = dispatch_message(context, message_json, reply);
    if (!own) return;
    rejection = std::move(*own);
  } catch (...) {
    // Only reached before the command was handed over (out of memory while reading the
    // message): once handed over, the dispatcher answers it.
    rejection = prepared_failure_envelope();
  }
  try {
    reply(std::move(rejection));
  } catch (...) {
  }
}

}  // namespace keyfold
