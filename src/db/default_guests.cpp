/*
 * Reads one apartment's default guest counts with a single query, falling back to computed
 * defaults when no stored value exists.
 */
#include "db/default_guests.h"

#include <string>

#include "common/facility_texts.h"

namespace keyfold {

Result<DefaultGuests> query_default_guests(Connection& connection, std::int64_t apartment_id) {
  // The LEFT JOIN keeps an apartment that has no defaults row; adults then falls back to
  // min(capacity, 2), e.g. capacity 1 gives 1 and capacity 5 gives 2.
  KF_ASSIGN(Statement statement,
            connection.prepare("SELECT coalesce(d.adults,min(a.adults,2)),coalesce(d.children,0) FROM apartments a "
                               "LEFT JOIN apartment_defaults d ON d.apartment_id=a.id WHERE a.id=?"));
  KF_TRY(statement.bind_all(apartment_id));
  KF_ASSIGN(const bool has_row, statement.step());
  if (!has_row) return fail(std::string(facility_texts::query_returned_no_rows));
  DefaultGuests guests;
  KF_ASSIGN(guests.adults, statement.column_i64(0));
  KF_ASSIGN(guests.children, statement.column_i64(1));
  return guests;
}

}  // namespace keyfold
