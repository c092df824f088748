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

// The recorded fingerprint and reservation of a request identifier, if any.
struct RequestRecord {
  std::string fingerprint;
  std::int64_t booking_id = 0;
};
Result<std::optional<RequestRecord>> query_request_record(Connection& connection, const std::string& request_id);

struct DefaultGuests {
  std::int64_t adults = 0;
  std::int64_t children = 0;
};
// The apartment's default guest counts (stored ones, else the smaller of its capacity and 2
// adults, and no children); an apartment that does not exist is a failure.
Result<DefaultGuests> query_default_guests(Connection& connection, std::int64_t apartment_id);

// The body of the transaction; runs only inside the one `create_booking` opened.
Result<Json> create_booking_once(Connection& connection, const Create& create, const std::string& fingerprint);

}  // namespace keyfold
