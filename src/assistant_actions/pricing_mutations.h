#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The apartment and price-list changes that run through the operation ledger. Each stores
// through the data store's own functions; `expected` guards an existing apartment, and every
// price-list change requires the whole price list (as `list_pricing` answers it).

// Creates (no id) or changes the `apartment`; answers {id}.
Result<Json> save_apartment_action(Connection& connection, const Json& request);
// Creates or changes the `period` and replaces its rates with `rates`; answers {id}.
Result<Json> save_pricing_period_action(Connection& connection, const Json& request);
// Deletes the period `id` with its rates; saved quotes keep their prices.
Result<Json> delete_pricing_period_action(Connection& connection, const Json& request);
// Sets the advance percentage to `percentBps` (0 to 10000); answers {percentBps}.
Result<Json> set_advance_percentage_action(Connection& connection, const Json& request);

}  // namespace keyfold
