#include "assistant_actions/operation_ledger.h"

#include <optional>
#include <string>

#include "assistant_actions/request_keys.h"
#include "common/json_digest.h"
#include "db/operation_ledger.h"

namespace keyfold {
namespace {

constexpr std::size_t shortest_request_id = 8;
constexpr std::size_t longest_request_id = 100;

// An answer may hold, one level down, a value read under the reader's limit: a document's view
// holds its snapshot. The ledger reads its records back with that one level more, and records
// nothing it could not read back.
constexpr std::size_t deepest_recorded_answer = max_json_depth + 1;

}  // namespace

std::string request_fingerprint(const Json& request) { return json_sha256_hex(request); }

Result<Json> run_once(Connection& connection, const Json& request, ActionBody body) {
  KF_ASSIGN(const std::string request_id, require_text(request, "requestId"));
  // Bytes of UTF-8, not characters.
  if (request_id.size() < shortest_request_id || request_id.size() > longest_request_id) {
    return fail("requestId must have 8–100 characters");
  }
  // Hashed before the write lock is taken, so the lock covers only the lookup, change and record.
  const std::string fingerprint = request_fingerprint(request);

  // Rolls back on every path but a successful commit; a failed rollback is never reported.
  KF_ASSIGN(Transaction transaction, Transaction::begin_immediate(connection));
  KF_ASSIGN(const std::optional<OperationRecord> recorded, find_operation_record(connection, request_id));
  if (recorded) {
    if (recorded->fingerprint != fingerprint) return fail("requestId already used for another request");
    KF_ASSIGN(Json answer, parse_json_nested_up_to(recorded->response, deepest_recorded_answer));
    KF_TRY(transaction.commit());
    return answer;
  }

  KF_ASSIGN(Json answer, body(connection, request));
  if (json_nesting_depth(answer) > deepest_recorded_answer) {
    return fail("The answer would be nested more than " + std::to_string(deepest_recorded_answer) +
                " levels deep, too deep to record for a retry: a value of the request or of the stored data "
                "it answers is nested too deeply.");
  }
  KF_TRY(record_operation(connection, request_id, fingerprint, write_json(answer)));
  KF_TRY(transaction.commit());
  return answer;
}

Result<Json> operation_status_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const std::string request_id, require_text(request, "requestId"));
  KF_ASSIGN(const bool completed, operation_recorded(connection, request_id));
  Json answer = Json::object();
  answer["completed"] = completed;
  return answer;
}

}  // namespace keyfold
