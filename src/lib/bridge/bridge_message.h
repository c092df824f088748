#pragma once

#include <string_view>

#include "lib/bridge/command_call.h"
#include "lib/bridge/reply_envelope.h"

namespace keyfold {

// Answers one message of the page ({"cmd": name, "args": {...}}, as JSON text) through the
// dispatcher. Every reply is an envelope, the bridge's own rejections included (a message
// that is not such an object, a command that is not found). `reply` is called exactly once,
// for a task command from its worker thread, whatever runs out meanwhile.
void handle_bridge_message(const CommandContext& context, std::string_view message_json,
                           ReplyCallback reply) noexcept;

}  // namespace keyfold
