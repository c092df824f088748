#pragma once

#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"

namespace keyfold {

// Everything the window shows, and the saving of one apartment or one reservation. The store
// does all checking and writing under the lock of the shared state.
Result<ReplyValue> load_data_command(const CommandCall& call);
Result<ReplyValue> save_apartment_command(const CommandCall& call);
Result<ReplyValue> save_booking_command(const CommandCall& call);

}  // namespace keyfold
