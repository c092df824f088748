#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The reservation changes that run through the operation ledger. Each reads the stored
// reservation (`id`), requires the caller's last read of it (`expected`) to equal it still,
// edits a copy of its JSON form, stores the copy through `store_booking` and answers
// {booking, warnings}: the reservation as stored now, and a warning when an invoice exists.

// Edits the members given in `changes`; reprices the stay with `recalculate` true; amounts that
// change under a paid flag need `acknowledgePaidAmountChange` true.
Result<Json> update_reservation_action(Connection& connection, const Json& request);
Result<Json> cancel_reservation_action(Connection& connection, const Json& request);
Result<Json> reactivate_reservation_action(Connection& connection, const Json& request);
// Sets `depositPaid` and/or `balancePaid` from `changes`.
Result<Json> set_payment_status_action(Connection& connection, const Json& request);

}  // namespace keyfold
