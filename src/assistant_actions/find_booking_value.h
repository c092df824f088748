#pragma once

#include <cstdint>

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// One reservation, cancelled ones included, as the JSON object of the shared record; reads that
// one row. Fails with the database layer's text or "Reservation not found".
Result<Json> find_booking_value(Connection& connection, std::int64_t id);

}  // namespace keyfold
