/*
 * Looks up and inserts rows of assistant_requests keyed by request_id, each tying a fingerprint to
 * the booking id the request created.
 */
#include "db/request_ledger.h"

#include <utility>

namespace keyfold {

Result<std::optional<RequestRecord>> find_request_record(Connection& connection, std::string_view request_id) {
  KF_ASSIGN(Statement statement,
            connection.prepare("SELECT fingerprint,booking_id FROM assistant_requests WHERE request_id=?"));
  KF_TRY(statement.bind_all(request_id));
  KF_ASSIGN(const bool has_row, statement.step());
  if (!has_row) return std::optional<RequestRecord>();
  RequestRecord record;
  KF_ASSIGN(record.fingerprint, statement.column_text(0));
  KF_ASSIGN(record.booking_id, statement.column_i64(1));
  return std::optional<RequestRecord>(std::move(record));
}

Status record_request(Connection& connection, std::string_view request_id, std::string_view fingerprint,
                      std::int64_t booking_id) {
  // A second record for the same request_id fails on the table's primary key; booking_id
  // references bookings(id) in the table's declaration.
  KF_ASSIGN(Statement record, connection.prepare("INSERT INTO assistant_requests VALUES(?1,?2,?3)"));
  KF_TRY(record.bind_all(request_id, fingerprint, booking_id));
  return record.execute();
}

}  // namespace keyfold
