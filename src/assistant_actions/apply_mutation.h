#pragma once

#include <string_view>

#include "assistant_actions/action_table.h"
#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The body of the request-identified change of that action name; null for any other name.
ActionBody find_mutation(std::string_view action);

// The mutation executor that the operation ledger runs for a new requestId: selects the change
// by `action` ("Missing action", "Unsupported mutation") and runs it inside the ledger's
// transaction.
Result<Json> apply_mutation(Connection& connection, const Json& request);

}  // namespace keyfold
