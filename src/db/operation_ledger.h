#pragma once

// The assistant's operation ledger (`assistant_operations`): one row per requestId whose change
// succeeded, holding the request's fingerprint and the answer given, so that a retry gets the
// same answer and the change runs once. Rows are only ever inserted here; a restore replaces the
// table whole.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

struct OperationRecord {
  std::string fingerprint;
  std::string response;  // the answer value as compact JSON text
};

// The record of a requestId; none when it was never recorded.
Result<std::optional<OperationRecord>> find_operation_record(Connection& db, std::string_view request_id);

// Whether a requestId is recorded (the answer is not read back).
Result<bool> operation_recorded(Connection& db, std::string_view request_id);

// Records a requestId with its fingerprint and answer text; fails if it is recorded already.
Status record_operation(Connection& db, std::string_view request_id, std::string_view fingerprint,
                        std::string_view response);

}  // namespace keyfold
