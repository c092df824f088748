#include "lib/bridge/bridge_message.h"

#include <exception>
#include <utility>

#include "common/facility_texts.h"
#include "common/json.h"
#include "lib/bridge/bridge_arguments.h"
#include "lib/bridge/command_reply.h"
#include "lib/bridge/invoke_handler.h"

namespace keyfold {

void handle_bridge_message(const CommandContext& context, std::string_view message_json,
                           std::function<void(std::string_view)> reply) noexcept {
  std::string_view failure;
  try {
    Result<BridgeMessage> parsed = read_bridge_message(message_json);
    if (!parsed) return reply(encode_failure(parsed.error()));
    const Json& message = parsed.value().message;
    auto command = message.is_object() ? message.find("cmd") : message.end();
    if (!message.is_object() || command == message.end() || !command->is_string()) {
      return reply(encode_failure("A bridge message names its command under \"cmd\"."));
    }
    const std::string name = command->get<std::string>();
    if (!invoke_handler(context, name, std::move(parsed.value().arguments), reply)) {
      reply(encode_failure(facility_texts::command_not_found(name)));
    }
    return;
  } catch (...) {
    // Only reached before the command was handed over (out of memory while reading the
    // message): once handed over, the dispatcher answers it.
    failure = prepared_failure_envelope();
  }
  try {
    reply(failure);
  } catch (...) {
  }
}

}  // namespace keyfold
