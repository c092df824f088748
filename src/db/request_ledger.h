#pragma once

// The assistant's reservation-request ledger (`assistant_requests`): the reservation each
// request identifier created, with the fingerprint of the details it came with, so that a retry
// replays the first answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The recorded fingerprint and reservation of a request identifier.
struct RequestRecord {
  std::string fingerprint;
  std::int64_t booking_id = 0;
};

// The record of `request_id`; none when the identifier was never used.
Result<std::optional<RequestRecord>> find_request_record(Connection& connection, std::string_view request_id);

// Records that `request_id`, sent with details of `fingerprint`, created `booking_id`.
Status record_request(Connection& connection, std::string_view request_id, std::string_view fingerprint,
                      std::int64_t booking_id);

}  // namespace keyfold
