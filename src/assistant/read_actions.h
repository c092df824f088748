#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The assistant's read actions. None changes the database or opens a transaction; keys an
// action does not read are ignored.

// The protocol's facts; the runtime test beside the executable is the only live value.
Result<Json> describe_action(Connection& connection, const Json& request);
// Every apartment with its effective default guest counts, in load order.
Result<Json> list_apartments_action(Connection& connection, const Json& request);
// The whole price list.
Result<Json> list_pricing_action(Connection& connection, const Json& request);
// The price of a stay (`apartmentId`, `arrival`, `departure`); nothing is stored.
Result<Json> quote_action(Connection& connection, const Json& request);
// One reservation by `id`, cancelled ones included.
Result<Json> get_booking_action(Connection& connection, const Json& request);

}  // namespace keyfold
