#pragma once

#include <string>

#include "assistant_actions/action_body.h"
#include "common/json.h"
#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// The request's fingerprint: SHA-256 (lower-case hex) of the whole request written by the
// canonical writer, so key order and spacing do not count, but 2 and 2.0 do.
std::string request_fingerprint(const Json& request);

// Runs `body`, a request-identified change, at most once per `requestId` (8 to 100 bytes). In
// one BEGIN IMMEDIATE transaction: a recorded request with the same fingerprint answers its
// recorded answer and writes nothing, one with another fingerprint is refused, a new one runs
// `body` and records its answer. `body` runs inside that transaction and neither commits nor
// rolls back; a failure rolls everything back and records nothing. An answer nested more
// deeply than the ledger reads back is refused the same way, so every record replays.
Result<Json> run_once(Connection& connection, const Json& request, ActionBody body);

// The `operation_status` action: {completed} for the request's `requestId`, any length; read
// outside any transaction.
Result<Json> operation_status_action(Connection& connection, const Json& request);

}  // namespace keyfold
