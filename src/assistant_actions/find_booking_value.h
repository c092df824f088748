#pragma once

#include <cstdint>

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// One reservation, cancelled ones included, as the JSON object of the shared record. Loads the
// whole data set: one request per process keeps this simple. Fails with the loading message or
// "Reservation not found".
Result<Json> find_booking_value(Connection& connection, std::int64_t id);

}  // namespace keyfold
