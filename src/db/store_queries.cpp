/*
 * Runs small lookups on the connection, each preparing one statement, binding its parameters in
 * placeholder order and stepping once. The fetch and find functions return an empty optional when
 * no row matches. The EXISTS checks always get exactly one row and read its 0 or 1 as a flag. Any
 * prepare, bind, step or column failure leaves through the KF macros as the function's error.
 */
#include "db/store_queries.h"

namespace keyfold {

Result<std::optional<ApartmentCapacity>> fetch_apartment_capacity(Connection& db,
                                                                  std::int64_t apartment_id) {
  KF_ASSIGN(Statement query, db.prepare("SELECT adults,children,archived FROM apartments WHERE id=?1"));
  KF_TRY(query.bind_all(apartment_id));
  KF_ASSIGN(const bool found, query.step());
  if (!found) return std::optional<ApartmentCapacity>{};
  ApartmentCapacity capacity;
  KF_ASSIGN(capacity.adults, query.column_i64(0));
  KF_ASSIGN(capacity.children, query.column_i64(1));
  KF_ASSIGN(capacity.archived, query.column_flag(2));
  return std::optional<ApartmentCapacity>{capacity};
}

Result<std::optional<BookingState>> fetch_booking_state(Connection& db, std::int64_t booking_id) {
  KF_ASSIGN(Statement query, db.prepare("SELECT apartment_id,cancelled FROM bookings WHERE id=?1"));
  KF_TRY(query.bind_all(booking_id));
  KF_ASSIGN(const bool found, query.step());
  if (!found) return std::optional<BookingState>{};
  BookingState state;
  KF_ASSIGN(state.apartment_id, query.column_i64(0));
  KF_ASSIGN(state.cancelled, query.column_flag(1));
  return std::optional<BookingState>{state};
}

Result<std::optional<std::string>> find_overlapping_guest(Connection& db, std::int64_t apartment_id,
                                                          std::int64_t booking_id,
                                                          std::string_view departure,
                                                          std::string_view arrival) {
  // Two stays overlap when each starts before the other ends. A stored stay from day 10 to day 14
  // and a new one from day 14 to day 16 do not overlap: arrival 10 < 16 holds, but departure 14 >
  // 14 fails. Cancelled rows and the reservation being changed are skipped.
  KF_ASSIGN(Statement query,
            db.prepare("SELECT guest FROM bookings WHERE apartment_id=?1 AND cancelled=0 AND id != ?2 "
                       "AND arrival < ?3 AND departure > ?4 LIMIT 1"));
  KF_TRY(query.bind_all(apartment_id, booking_id, departure, arrival));
  KF_ASSIGN(const bool found, query.step());
  if (!found) return std::optional<std::string>{};
  KF_ASSIGN(std::string guest, query.column_text(0));
  return std::optional<std::string>{std::move(guest)};
}

Result<bool> apartment_name_taken(Connection& db, std::string_view trimmed_name,
                                  std::int64_t apartment_id) {
  // The id test keeps an apartment from clashing with its own current name when it is renamed.
  KF_ASSIGN(Statement query,
            db.prepare("SELECT EXISTS(SELECT 1 FROM apartments WHERE name=?1 COLLATE NOCASE AND id != ?2)"));
  KF_TRY(query.bind_all(trimmed_name, apartment_id));
  KF_TRY(query.step_row());
  return query.column_flag(0);
}

Result<bool> bookings_exceed_capacity(Connection& db, std::int64_t apartment_id,
                                      std::int64_t adults, std::int64_t children) {
  // One capacity exceeded is enough: with capacities 2 and 1, a stay of 2 adults and 2 children
  // counts.
  KF_ASSIGN(Statement query,
            db.prepare("SELECT EXISTS(SELECT 1 FROM bookings WHERE apartment_id=?1 AND cancelled=0 "
                       "AND (adults>?2 OR children>?3))"));
  KF_TRY(query.bind_all(apartment_id, adults, children));
  KF_TRY(query.step_row());
  return query.column_flag(0);
}

Result<bool> invoice_exists(Connection& db, std::int64_t booking_id) {
  KF_ASSIGN(Statement query,
            db.prepare("SELECT EXISTS(SELECT 1 FROM issued_documents WHERE booking_id=? AND kind='invoice')"));
  KF_TRY(query.bind_all(booking_id));
  KF_TRY(query.step_row());
  return query.column_flag(0);
}

}  // namespace keyfold
