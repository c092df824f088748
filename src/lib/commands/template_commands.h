#pragma once

#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"

namespace keyfold {

// The document settings, kept as the one JSON text the interface last sent.
Result<ReplyValue> template_load_command(const CommandCall& call);
Result<ReplyValue> template_save_command(const CommandCall& call);

}  // namespace keyfold
