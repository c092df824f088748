#pragma once

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"
#include "common/text_spool.h"

namespace keyfold {

// The `list_bookings` action: every reservation in load order (by arrival, then id), narrowed
// by the optional filters `includeCancelled`, `apartmentId`, `guest`, `arrivalFrom` and
// `arrivalBefore`; a filter of the wrong JSON type does not filter. Reads only. The answer is
// the compact JSON text of the array, keys in byte order, written into a spool.
Result<TextSpool> list_bookings_action(Connection& connection, const Json& request);

}  // namespace keyfold
