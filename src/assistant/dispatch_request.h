#pragma once

#include "assistant_actions/action_answer.h"
#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The assistant's request handling: reads `action` and runs that row of the action table.
// Fails with "Missing action" when `action` is not a text, and with the unsupported-action text
// for a name that no row bears exactly.
Result<ActionAnswer> dispatch_request(Connection& connection, Json request);

}  // namespace keyfold
