#pragma once

#include <string_view>

#include "assistant_actions/action_answer.h"
#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

inline constexpr std::string_view unsupported_action_message =
    "Unsupported action. Run describe for available actions.";

// The second level of the assistant's dispatch: every request whose action the first level
// does not answer itself. Routes the read actions to their bodies and the request-identified
// changes through the operation ledger; any other name, compared exactly, is unsupported.
Result<ActionAnswer> dispatch_operation(Connection& connection, Json request);

}  // namespace keyfold
