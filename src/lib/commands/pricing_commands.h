#pragma once

#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"

namespace keyfold {

inline constexpr std::string_view advance_out_of_range_message = "Advance percentage must be 0\xE2\x80\x93" "100%.";

// The price list, the saving and deletion of a pricing period, the quote of a stay and the
// advance percentage. Each locks the shared state for its whole body.
Result<ReplyValue> pricing_load_command(const CommandCall& call);
Result<ReplyValue> pricing_save_command(const CommandCall& call);
Result<ReplyValue> pricing_delete_command(const CommandCall& call);
Result<ReplyValue> pricing_quote_command(const CommandCall& call);
Result<ReplyValue> advance_save_command(const CommandCall& call);

}  // namespace keyfold
