/*
 * Reads and writes rows of assistant_operations keyed by request_id: a lookup returning the stored
 * fingerprint and answer, a presence test, and an insert.
 */
#include "db/operation_ledger.h"

namespace keyfold {

Result<std::optional<OperationRecord>> find_operation_record(Connection& db, std::string_view request_id) {
  KF_ASSIGN(Statement query, db.prepare("SELECT fingerprint,response FROM assistant_operations WHERE request_id=?"));
  KF_TRY(query.bind_all(request_id));
  KF_ASSIGN(const bool found, query.step());
  if (!found) return std::optional<OperationRecord>{};
  OperationRecord record;
  KF_ASSIGN(record.fingerprint, query.column_text(0));
  KF_ASSIGN(record.response, query.column_text(1));
  return std::optional<OperationRecord>{std::move(record)};
}

Result<bool> operation_recorded(Connection& db, std::string_view request_id) {
  KF_ASSIGN(Statement query, db.prepare("SELECT response FROM assistant_operations WHERE request_id=?"));
  KF_TRY(query.bind_all(request_id));
  KF_ASSIGN(const bool found, query.step());
  // Only whether a row came back is used; the selected response is never read.
  return found;
}

Status record_operation(Connection& db, std::string_view request_id, std::string_view fingerprint,
                        std::string_view response) {
  // request_id is the table's primary key, so inserting an id already recorded fails the execute,
  // and the returned status carries that failure.
  KF_ASSIGN(Statement insert, db.prepare("INSERT INTO assistant_operations VALUES(?1,?2,?3)"));
  KF_TRY(insert.bind_all(request_id, fingerprint, response));
  return insert.execute();
}

}  // namespace keyfold
