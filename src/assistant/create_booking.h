#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"
#include "records/create.h"

namespace keyfold {

// The `create_booking` action: creates one reservation from the `Create` under `booking`,
// exactly once per `requestId`. The lookup of the identifier, the pricing, the store and the
// recording run in one BEGIN IMMEDIATE transaction, so a retry (or a second process sending
// the same request) replays the first result and a failure leaves nothing behind. Answers
// {booking, created, replayed}.
Result<Json> create_booking(Connection& connection, const Json& request);

// The checks made before the database is touched: the identifier's length in bytes and the
// e-mail rule.
Status check_create_request(const Create& create);

// The body of the transaction; runs only inside the one `create_booking` opened.
Result<Json> create_booking_once(Connection& connection, const Create& create, const std::string& fingerprint);

}  // namespace keyfold
