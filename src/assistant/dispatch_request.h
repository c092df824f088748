#pragma once

#include "assistant_actions/action_answer.h"
#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The first level of the assistant's request handling: reads `action`, answers the read
// actions and `create_booking` itself and hands every other request, unknown names included,
// to the operation dispatcher. Fails with "Missing action" when `action` is not a text.
Result<ActionAnswer> dispatch_request(Connection& connection, Json request);

}  // namespace keyfold
